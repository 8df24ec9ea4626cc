// QVSTRING: fixed-capacity string operations.
#include "control/qvstring.h"

namespace control {

// StrLength stops at PathCap, so a text of 4096 or more characters counts as 4096, which still
// exceeds HostPathMax (4095).
bool PathTooLong(const char* path) { return StrLength(path, PathCap) > HostPathMax; }

int StrLength(const char* s, int cap) {
  int n = 0;
  while (n < cap && s[n] != 0) ++n;
  return n;
}

void StrAssignN(char* dst, int cap, const char* src, int n) {
  int i = 0;
  if (src != nullptr)
    for (; i < cap && i < n && src[i] != 0; ++i) dst[i] = src[i];
  // A null src or n <= 0 leaves i at 0, giving an empty text.
  dst[i] = 0;
}

void StrAssign(char* dst, int cap, const char* src) { StrAssignN(dst, cap, src, cap); }

void StrAppend(char* dst, int cap, const char* src) {
  int i = StrLength(dst, cap);
  // A full dst starts with i == cap, so nothing is added.
  if (src != nullptr)
    for (int k = 0; i < cap && src[k] != 0; ++k) dst[i++] = src[k];
  dst[i] = 0;
}

int StrCompare(const char* a, const char* b) {
  for (int i = 0;; ++i) {
    // Unsigned, so codes above 127 sort after ASCII even where char is signed.
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

int StrCompareCaseBlind(const char* a, const char* b) {
  for (int i = 0;; ++i) {
    // Folding upward puts '_' (95) after every letter: 'a' compares as 65.
    auto ca = static_cast<unsigned char>(FoldUpper(a[i]));
    auto cb = static_cast<unsigned char>(FoldUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

void StrFoldUpper(char* s) {
  for (; *s != 0; ++s) *s = FoldUpper(*s);
}

}  // namespace control
