// Validation of moves that do not come from the generator (the table's moves, whose key may
// collide with another position's), and whether a quiet move checks.
#pragma once

#include "board/bitops.h"
#include "board/sliders.h"
#include "board/tables.h"
#include "board/types.h"

// True when `move` is one the generator could list in this position: the mover's piece on the
// from-square, a reachable to-square with the recorded captured code, and the castling,
// en-passant and promotion conditions. Legality (own king safety) is not tested.
bool isPseudoLegal(const Board& board, const PlyState& state, Move move);

// Whether a quiet move (no capture, no promotion) checks the enemy king, directly or by
// uncovering a line of a rook, bishop or queen: the search never prunes such moves by their
// count, history or futility. Castling answers "maybe" from the squares' lines alone, since the
// rook's new square is not the move's.
inline bool quietMoveChecks(const Board& board, const PlyState& state, Move m) {
  const int side = state.side, king = board.kingSquare[side ^ 1];
  if (m.kind == CASTLE_SHORT || m.kind == CASTLE_LONG)
    return lineHint[king][m.from] | lineHint[king][m.to];
  const uint8_t piece = board.squares[m.from];
  if (pieceAttacks[piece][m.to] & bitOf(king)) return true;
  const Bitboard from = bitOf(m.from), to = bitOf(m.to);
  const Bitboard occupied = ((board.occupancy[WHITE] | board.occupancy[BLACK]) & ~from) | to;
  const Bitboard queens = board.pieceBitboards[codeFor(side, QUEEN)];
  Bitboard straight = (board.pieceBitboards[codeFor(side, ROOK)] | queens) & ~from;
  Bitboard diagonal = (board.pieceBitboards[codeFor(side, BISHOP)] | queens) & ~from;
  const uint8_t kind = kindOf(piece);
  if (kind == ROOK || kind == QUEEN) straight |= to;
  if (kind == BISHOP || kind == QUEEN) diagonal |= to;
  return (rookAttacks(king, occupied) & straight) | (bishopAttacks(king, occupied) & diagonal);
}
