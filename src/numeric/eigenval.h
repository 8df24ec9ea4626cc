// EIGENVAL: eigenvalues and eigenvectors of a square complex matrix of order
// at most 10, for the built-in EIG.
//
// The method is the complex LR algorithm: reduction to upper Hessenberg form
// by stabilised elementary similarity transformations, the shifted LR
// iteration with row interchanges, back-substitution for the eigenvectors of
// the triangular result, and back-transformation to the eigenvectors of A.
// Convergence is tested against MachineEpsilon (2^-63). The iteration polls
// env::UserBreakRequested once per LR step.
//
// All working storage lives in one EigenWork record that belongs to one call;
// nothing is allocated before the outputs are made. The Hessenberg matrix is
// held in stored reals, each element rounded to a double after every
// operation on it, while the transformations, the eigenvalues and every
// temporary are in the working format of numeric/workarith.h. Held in the
// working format instead (EigenStorage::Working, kept for comparison), the
// matrix gives residuals far below those of stored reals, but the iteration
// stops at its step limit about three times as often on sparse integer
// matrices, where defective eigenvalues are common
// (bench/accuracy/num_eig_storage_lapack_report measures both). Eigenvalues appear in
// the order in which they were found (their position on the diagonal of the
// final triangular matrix), not sorted.
//
// Eigenvectors of the triangular matrix. Each column is solved by back-
// substitution with its last component 1, an exactly zero difference of two
// eigenvalues replaced by MachineEpsilon times the norm of the triangular
// matrix. Where a repeated eigenvalue makes that column leave the band (a
// quotient above Huge, a divisor below Tiny), the column is solved again with
// scaling: the part solved so far is scaled down by a power of two before a
// quotient would pass Huge, and components that fall below Tiny become 0.
// The other columns keep the plain solution. A zero triangular matrix (the
// zero matrix) has the unit vectors as eigenvectors. With one output no
// eigenvectors are formed.
//
// Eigenvector clean-up. The back-substitution leaves each eigenvector with an
// arbitrary complex scale. [V D] = EIG(A) then rotates every column of V by
// the unit complex factor that makes its element of largest modulus (the
// first of equal ones) real and positive; the length of the column is kept,
// so the vectors remain unnormalised. When every element of A is real, a
// column whose imaginary parts are then all at rounding level (at most
// n * 2^-52 times its largest modulus) is made exactly real. Scaling a column
// by a unit factor leaves A*V = V*D unchanged, and the flush changes it only
// at the level of rounding; the eigenvalues are never touched.
#pragma once
#include "numeric/workarith.h"
#include "values/matrices.h"

namespace numeric {

constexpr int EigenMaxOrder = values::WorkOrder;  // the work array's order
constexpr int EigenMaxSteps = 30;                 // LR steps per eigenvalue
constexpr int EigenShiftStep1 = 10;               // exceptional shifts at these
constexpr int EigenShiftStep2 = 20;               //   step counts

// The format of the cells of the Hessenberg matrix: stored reals (what EIG
// uses) or the working format.
enum class EigenStorage { Stored, Working };

// The state of one eigenvalue computation; Cell is values::Complex or
// WComplex.
template <class Cell>
struct EigenWork {
  Cell H[EigenMaxOrder + 1][EigenMaxOrder + 1];  // the matrix; Hessenberg after
                                                 // the reduction, with the
                                                 // reduction multipliers kept
                                                 // below the subdiagonal
  WWork Z;  // transformations of the iteration; then the eigenvectors
  WComplex W[EigenMaxOrder + 1];  // eigenvalues [1..n]; during an LR step re
                                  // also flags the interchanges
  unsigned Swap[EigenMaxOrder + 1];  // [2..n-1]: row exchanged with row m
  WComplex ShiftSum;                 // t, the sum of the shifts applied
  unsigned Its;                      // LR steps on the current eigenvalue
  unsigned n;                        // the order
};

// E := the n-by-1 column of the eigenvalues of A.
// ExecutionError 88 when A is not square; 12 above order 10; 13 for an empty
// matrix; 86 after 30 LR steps for one eigenvalue; 87 on a confirmed user
// break; 21, 22, 23 from the guarded complex arithmetic of the reduction and
// the iteration. E is EmptyMatrix after an error. A is only read.
void Eigenvalues(values::Matrix& E, const values::Matrix& A);

// V := the n-by-n eigenvectors (columns, cleaned up as described above),
// D := the n-by-n diagonal of the eigenvalues, so that A*V = V*D.
// Errors as Eigenvalues, with 89 instead of 88 for a matrix that is not
// square. V and D are EmptyMatrix after an error.
void EigenSystem(values::Matrix& V, values::Matrix& D, const values::Matrix& A);

// The common driver: with wantVectors X1 := D and X2 := V, otherwise
// X1 := the column of eigenvalues and X2 stays empty. REQUIRES: A square (the
// two entry points above test it).
void EigenCompute(bool wantVectors, values::Matrix& X1, values::Matrix& X2, const values::Matrix& A,
                  EigenStorage storage = EigenStorage::Stored);

// The stages, on w (w.n and w.H set by the caller); instantiated for both
// kinds of cell.
template <class Cell>
void ReduceToHessenberg(EigenWork<Cell>& w);
// Eigenvalues into w.W and, with vectors, the eigenvectors of the Hessenberg
// matrix into w.Z; reports 86, 87, 21, 22, 23 from the iteration. The
// eigenvectors of the triangular matrix are formed only with vectors and
// report nothing.
template <class Cell>
void LRIterate(EigenWork<Cell>& w, bool vectors);
// w.Z := the eigenvectors of the original matrix.
template <class Cell>
void BackTransform(EigenWork<Cell>& w);

}  // namespace numeric
