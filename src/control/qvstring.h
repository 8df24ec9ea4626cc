// QVSTRING: fixed-capacity strings.
//
// A string is a character array whose text ends at the first NUL or at the
// array's end. Assigning, appending and joining cut silently at the
// destination's capacity. Comparison is by character codes with a prefix
// sorting first; the case-blind comparison folds a..z to upper case on both
// sides first. Capacities of the system: names 8, search texts 16, file
// names and paths 65, command argument texts 80 characters.
#pragma once
#include <cstddef>

namespace control {

constexpr int NameCap = 8;
constexpr int SearchCap = 16;
constexpr int PathCap = 65;
constexpr int ArgCap = 80;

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
