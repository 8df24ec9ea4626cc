// QVSTRING: fixed-capacity strings.
//
// A string is a character array whose text ends at the first NUL or at the
// array's end. Assigning, appending and joining cut silently at the
// destination's capacity. Comparison is by character codes with a prefix
// sorting first; the case-blind comparison folds a..z to upper case on both
// sides first. Capacities of the system: names 8, search texts 16, texts
// 80 characters. File names and paths are as long as the host takes them
// (PathCap); a command's argument text is held whole (std::string).
#pragma once
#include <cstddef>

namespace control {

constexpr int NameCap = 8;
constexpr int SearchCap = 16;
// A path buffer holds PathCap characters: the host's PATH_MAX, one more
// than the longest path the host takes (PATH_MAX counts the NUL). A name
// too long for the host therefore stays too long in a path buffer and is
// refused; it is never cut to the name of another file.
constexpr int PathCap = 4096;
constexpr int HostPathMax = PathCap - 1;  // the longest path the host takes
// What a field of fixed width shows of a name, and the room of the input
// fields in which a name is typed.
constexpr int ShownNameCap = 65;
constexpr int ArgCap = 80;

// Whether a path is too long for the host (and so is refused, not cut).
bool PathTooLong(const char* path);

// Length of the text in an array of capacity `cap` (stops at NUL or cap).
int StrLength(const char* s, int cap);

// dst (capacity cap, storage cap+1 so a NUL always fits) := src, cut at cap.
void StrAssign(char* dst, int cap, const char* src);
// Same, but takes at most n characters of src.
void StrAssignN(char* dst, int cap, const char* src, int n);
// dst := dst + src, cut at cap.
void StrAppend(char* dst, int cap, const char* src);

// <0, 0, >0 like strcmp, by character codes; a prefix sorts first.
int StrCompare(const char* a, const char* b);
// The same after folding a..z to A..Z on both sides.
int StrCompareCaseBlind(const char* a, const char* b);

// Folds a..z to A..Z in place (other characters unchanged).
void StrFoldUpper(char* s);
inline char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// A string of capacity N with room for the NUL.
template <int N>
struct Str {
  char s[N + 1] = {};
  Str() = default;
  Str(const char* t) { StrAssign(s, N, t); }  // NOLINT: implicit on purpose
  Str& operator=(const char* t) { StrAssign(s, N, t); return *this; }
  Str& operator+=(const char* t) { StrAppend(s, N, t); return *this; }
  const char* c_str() const { return s; }
  char* data() { return s; }
  int length() const { return StrLength(s, N); }
  bool empty() const { return s[0] == 0; }
  static constexpr int capacity = N;
};

using Name = Str<NameCap>;
using PathName = Str<PathCap>;
using ArgText = Str<ArgCap>;

}  // namespace control
