// CONVERT: conversion between numbers and text.
//
// Every number the system shows passes through here: matrix elements in
// fixed or scientific notation and the unsigned counts written to the screen
// and the transcript. In the other direction it reads number literals for
// the scanner and the numbers typed for INPUT. The conversions are the
// system's own; no host formatting or parsing routine is used.
//
// Owns ConvStatus, the result of the last text-to-number conversion.
// Strings are fixed-capacity character arrays (control/qvstring.h): a
// destination of capacity `cap` has storage for cap + 1 characters, so the
// closing NUL always fits; text beyond the capacity is dropped.
#pragma once
#include "control/qvstring.h"

namespace display {

// Result of the last text-to-number conversion:
//   0  success
//   1  the first non-blank character is not a digit (StringToCard, and so
//      StringToInt and the exponent of StringToReal)
//   2  value above 65535 (StringToCard)
//   3  characters other than blanks follow the digits (StringToCard)
//   4  value outside -32768..32767 (StringToInt)
//   5  the first non-blank character (after an optional minus sign) is
//      neither a digit nor "." (StringToReal)
//   6  more integer digits than a real can hold: a digit arrived after the
//      integer part had passed Huge (StringToReal)
//   7  exponent too large (StringToReal)
//   8  exponent too small; the result is 0 (StringToReal)
//   9  characters other than blanks follow the number (StringToReal)
extern int ConvStatus;

// Longest text FormatReal produces before padding: a sign, 15 integer
// digits, the point and 15 decimals.
constexpr int MaxNumberText = 32;

// ---- Number to text -------------------------------------------------------
// All of these always produce text; they never touch ConvStatus.

// Inserts blanks at the front of s while it is shorter than width and s has
// room. A longer text is not shortened.
void PadLeft(char* s, int cap, int width);

// s := the decimal digits of n (no sign, no leading zeros), right-justified
// to width. When the digits do not fit in cap, s is cap "?" characters.
void CardToString(unsigned n, char* s, int cap, int width);

// s := x right-justified to width, with |d| decimals; d >= 0 fixed
// notation, d < 0 scientific notation (d.ddd...E+ee). Beyond +-Huge the
// text is "+INFINITY" or "-INFINITY", not padded. Rounding is half upward;
// magnitudes of 1E15 and above are always written in scientific notation.
void FormatReal(double x, int width, int d, char* s, int cap);
// Fixed notation with `digits` decimals (0..15; more are taken as 15).
void RealToFixed(double x, int width, int digits, char* s, int cap);
// Scientific notation d.ddd...E+ee with `digits` decimals (0..15). The
// exponent has two digits, three when its magnitude is 100 or more (below
// 1E-99); with no decimals the point is left out (1E+20).
void RealToScientific(double x, int width, int digits, char* s, int cap);

template <int N>
void CardToString(unsigned n, control::Str<N>& s, int width) { CardToString(n, s.s, N, width); }
template <int N>
void RealToFixed(double x, int width, int digits, control::Str<N>& s) { RealToFixed(x, width, digits, s.s, N); }
template <int N>
void RealToScientific(double x, int width, int digits, control::Str<N>& s) {
  RealToScientific(x, width, digits, s.s, N);
}

// ---- Text to number -------------------------------------------------------
// Each reads a NUL-terminated text, or, with `len`, at most len characters
// (the end counts as NUL). Blanks are the space character. Each sets
// ConvStatus; the result is meaningful only when ConvStatus is 0, and is 0
// after any failure.

// Blanks, decimal digits (value at most 65535), blanks.
void StringToCard(const char* s, unsigned& n);
void StringToCard(const char* s, int len, unsigned& n);
// Blanks, an optional "-" or "+", then as StringToCard; -32768..32767.
void StringToInt(const char* s, int& n);
void StringToInt(const char* s, int len, int& n);

// A real number: blanks, an optional "-" (blanks may follow it; "+" is not
// accepted), digits with an optional "." and fraction (at least a digit or
// the point), blanks, and an optional exponent: "E" or "e" followed by a
// text of which at most five characters are read as by StringToInt.
// Characters after those five are not examined. With E := exponent +
// (number of integer digits typed) - 1, E > 308, or E = 308 with a mantissa
// above 1.79, gives code 7; E < -308 gives code 8.
//
// The value is the double nearest to the decimal number the text denotes
// (ties to even), computed exactly from all the digits typed.
void StringToReal(const char* s, double& x);
void StringToReal(const char* s, int len, double& x);

}  // namespace display
