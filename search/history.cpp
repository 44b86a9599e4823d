/*
 * Keeps each thread's learnt move statistics and the corrections to its static evaluation. The
 * search calls correctedEval before it prunes and updateCorrection once a node's bound is known;
 * both fold the pawns, and each side's other pieces, into 14-bit indices of the correction tables.
 * After a cut-off, updateCutoffStats rewards the best move and charges the moves tried before it.
 * The table cut-off, re-search and fail-low rewards go through the same addHistory steps, and
 * clearMoveHistory resets every table.
 */
#include "search/history.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "board/types.h"
#include "eval/evaluate.h"
#include "search/thread.h"

void clearMoveHistory(MoveHistory& h) {
  std::memset(h.quiet, 0, sizeof h.quiet);
  std::memset(h.capture, 0, sizeof h.capture);
  std::memset(h.continuation, 0, sizeof h.continuation);
  std::memset(h.correction, 0, sizeof h.correction);
  std::memset(h.pieceCorrection, 0, sizeof h.pieceCorrection);
  // Counter moves are set to NO_MOVE one by one rather than with memset, so an empty slot reads as
  // no move whatever NO_MOVE's bits are.
  for (auto& row : h.counterMove)
    for (Move& m : row) m = NO_MOVE;
}

namespace {

// The pawns alone pick the entry: two multiplicative hashes folded into the table's 14 bits.
inline uint32_t pawnIndex(const Board& board) {
  const uint64_t mixed = board.pieceBitboards[WHITE_PAWN] * 0x9E3779B97F4A7C15ULL ^
                         board.pieceBitboards[BLACK_PAWN] * 0xC2B2AE3D27D4EB4FULL;
  // Folding the high bits down and then shifting right by 50 keeps the top 14 bits, an index from
  // 0 to 16383.
  return uint32_t((mixed ^ mixed >> 29) >> 50);
}
static_assert(CORRECTION_ENTRIES == 1 << 14, "pawnIndex gives 14 bits");

// One side's knights, bishops, rooks, queens and king, folded the same way.
inline uint32_t pieceIndex(const Board& board, int colour) {
  uint64_t mixed = 0;
  // Each kind's bitboard is mixed in before the next multiply, so the same squares held by a
  // different kind give a different index.
  for (uint8_t kind = KNIGHT; kind <= KING; ++kind)
    mixed = (mixed ^ board.pieceBitboards[codeFor(colour, kind)]) * 0x9E3779B97F4A7C15ULL;
  return uint32_t((mixed ^ mixed >> 29) >> 50);
}

// The pawn entry counts whole, each side's piece entry half.
inline int correctionOf(const MoveHistory& h, const Board& board, int side) {
  // Example: a pawn entry of 512 and piece entries of 256 and -768 give 512 + (-512)/2 = 256,
  // which is one centipawn once divided by CORRECTION_GRAIN.
  return h.correction[side][pawnIndex(board)] +
         (h.pieceCorrection[WHITE][side][pieceIndex(board, WHITE)] +
          h.pieceCorrection[BLACK][side][pieceIndex(board, BLACK)]) / 2;
}

// Moves `entry` part of the way to where it would have predicted `searched`.
inline void correctEntry(int16_t& entry, int depth, int searched, int corrected) {
  // Deeper results weigh more.
  const int weight = std::min(depth + 1, 16);
  // Worked: entry 0 at depth 7 (weight 8), with searched 110 against corrected 100, gives a target
  // of 2560 and a new entry of 2560*8/256 = 80, still under one centipawn. Because the target is
  // clamped and every entry starts at zero, the blend stays within ±CORRECTION_LIMIT and fits
  // int16_t.
  const int target = std::clamp((searched - corrected) * CORRECTION_GRAIN + entry,
                                -CORRECTION_LIMIT, CORRECTION_LIMIT);
  entry = int16_t((entry * (256 - weight) + target * weight) / 256);
}

}  // namespace

int correctedEval(const MoveHistory& h, const Board& board, int side, int raw) {
  // Integer division truncates toward zero, so a total correction smaller than CORRECTION_GRAIN
  // leaves the evaluation unchanged.
  const int corrected = raw + correctionOf(h, board, side) / CORRECTION_GRAIN;
  return std::clamp(corrected, -EVAL_SCORE_LIMIT, EVAL_SCORE_LIMIT);
}

void updateCorrection(MoveHistory& h, const Board& board, int side, int depth, int searched,
                      int corrected) {
  correctEntry(h.correction[side][pawnIndex(board)], depth, searched, corrected);
  // The side to move picks the row; both colours' piece placings learn from the same result.
  for (int colour : {WHITE, BLACK})
    correctEntry(h.pieceCorrection[colour][side][pieceIndex(board, colour)], depth, searched,
                 corrected);
}

namespace {

// The entries for the move after the moves one, two and four plies back.
void addContinuation(SearchThread& t, int ply, Move m, uint8_t piece, int bonus) {
  for (int back : {1, 2, 4}) {
    // Plies after a null move store a null continuation table, which is skipped.
    PieceToHistory* table = t.stack(ply - back)->continuation;
    if (table) addHistory((*table)[piece][m.to], bonus);
  }
}

// A quiet move's entries: by squares, and its continuations.
void addQuiet(SearchThread& t, int ply, int side, Move m, uint8_t piece, int bonus) {
  addHistory(t.history.quiet[side][m.from][m.to], bonus);
  addContinuation(t, ply, m, piece, bonus);
}

void addCapture(SearchThread& t, Move m, uint8_t piece, int bonus) {
  addHistory(t.history.capture[piece][m.to][m.captured], bonus);
}

}  // namespace

void updateCutoffStats(SearchThread& t, int ply, int side, Move best, uint8_t bestPiece,
                       const TriedMove* quiets, int quietCount, const TriedMove* captures,
                       int captureCount, int depth) {
  const int bonus = historyBonus(depth);
  // A promotion counts as non-quiet even without a capture, so its reward goes to the capture
  // history.
  const bool quietBest = best.captured == EMPTY && !isPromotionKind(best.kind);
  if (quietBest) {
    addQuiet(t, ply, side, best, bestPiece, bonus);
    for (int i = 0; i < quietCount; ++i)
      addQuiet(t, ply, side, quiets[i].move, quiets[i].piece, -bonus);
    StackEntry* ss = t.stack(ply);
    // Only a new move shifts the killers, so this path never puts the same move in both slots.
    if (!sameMove(ss->killers[0], best)) {
      ss->killers[1] = ss->killers[0];
      ss->killers[0] = best;
    }
    const StackEntry* previous = t.stack(ply - 1);
    if (ply > 0 && !isNoMove(previous->move))
      t.history.counterMove[previous->piece][previous->move.to] = best;
  } else {
    addCapture(t, best, bestPiece, bonus);
  }
  // Captures tried before the best move lose even when the best move was quiet.
  for (int i = 0; i < captureCount; ++i) addCapture(t, captures[i].move, captures[i].piece, -bonus);
}

void updateAfterResearch(SearchThread& t, int ply, Move move, uint8_t piece, int bonus) {
  addContinuation(t, ply, move, piece, bonus);
}

void rewardMoveIntoFailLow(SearchThread& t, int ply, int depth) {
  if (ply < 1) return;
  const StackEntry* previous = t.stack(ply - 1);
  const Move move = previous->move;
  // Only a quiet parent move is rewarded; the ply - 1 stack slot supplies the side and the
  // continuations as seen from the parent.
  if (isNoMove(move) || move.captured != EMPTY || isPromotionKind(move.kind)) return;
  addQuiet(t, ply - 1, sideOfCode(previous->piece), move, previous->piece, historyBonus(depth));
}

void rewardTableCutoff(SearchThread& t, int ply, int side, Move move, uint8_t piece, int depth) {
  addQuiet(t, ply, side, move, piece, historyBonus(depth));
}
