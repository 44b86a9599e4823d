/*
 * Resolves captures at the leaves of the main search by fail-soft negamax until the position is
 * quiet. Out of check the static evaluation bounds the result from below. In check every evasion
 * is searched, and no evasion at all gives a mate score. The transposition table supplies cutoffs,
 * a first move and a sharper stand-pat, and each node stores its result at QS_TABLE_DEPTH.
 * Children are made into `t.boards`/`t.states` at ply + 1, and the stack entry at this ply tells
 * the child's move picker which move led there.
 */
#include <algorithm>
#include <cstdlib>

#include "board/keys.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/derived.h"
#include "search/alphabeta.h"
#include "search/constants.h"
#include "search/draw.h"
#include "search/evaluation.h"
#include "search/exchange.h"
#include "search/movecheck.h"
#include "search/node.h"
#include "search/picker.h"
#include "search/tt.h"

int quiesce(SearchThread& t, int alpha, int beta, int ply, Board& board, PlyState& state) {
  // Step 1. Stop, input, the node limit, draws and the end of the line.
  if (stopRequested()) return 0;
  // A stop or the node limit returns 0; callers check `stopRequested` and discard the value.
  if (pollRequested.load(std::memory_order_relaxed)) pollFromSearch(t);
  if (countNodeAndCheckLimit(t)) return 0;
  if (ply > t.selDepth) t.selDepth = ply;
  const bool inCheck = kingAttacked(board, state);
  if (isDraw(t, board, state, ply)) return 0;
  if (ply >= MAX_PLY - 2) return inCheck ? 0 : staticEvaluation(t, ply, board, state);
  const bool pvNode = beta - alpha > 1;

  // Step 2. The table.
  const uint64_t key = board.key;
  TtEntry entry;
  TtSlot* entrySlot = nullptr;
  const bool tableHit = ttProbe(key, entry, &entrySlot);
  const int tableValue = tableHit ? ttValueFromStore(entry.value, ply) : 0;
  Move tableMove = NO_MOVE;
  // A stored move is passed on only if it is pseudo-legal in this position; the picker still
  // checks full legality.
  if (tableHit && !isNoMove(entry.move) && isPseudoLegal(board, state, entry.move))
    tableMove = entry.move;
  // For example, a lower bound of 120 against beta 100 returns 120 at once. PV nodes never cut
  // here.
  if (!pvNode && tableHit && entry.depth >= QS_TABLE_DEPTH &&
      (entry.bound == BOUND_EXACT || (entry.bound == BOUND_LOWER ? tableValue >= beta
                                                                  : tableValue <= alpha))) {
    ttMarkUsed(entrySlot);
    return tableValue;
  }

  // Step 3. Standing pat: out of check the side to move may keep the static evaluation.
  int bestValue, standPat = NO_EVAL, rawEval = NO_EVAL;
  StackEntry* ss = t.stack(ply);
  if (inCheck) {
    // This starts at the score of being mated at this ply, so if no evasion exists it is returned
    // unchanged, and at ply 3 it is 3 - MATE_BASE.
    bestValue = ply - MATE_BASE;
    ss->staticEval = NO_EVAL;
  } else {
    if (tableHit && entry.evaluation != NO_EVAL) state.staticEval = entry.evaluation;
    rawEval = staticEvaluation(t, ply, board, state);
    standPat = ss->staticEval = correctedEval(t.history, board, state.side, rawEval);
    bestValue = standPat;
    // A non-mate table value replaces the stand-pat when its bound proves it better informed:
    // exact, a lower bound above it, or an upper bound below it.
    if (tableHit && std::abs(tableValue) < MATE_THRESHOLD &&
        (entry.bound == BOUND_EXACT || (entry.bound == BOUND_LOWER ? tableValue > standPat
                                                                    : tableValue < standPat)))
      bestValue = tableValue;
    if (bestValue >= beta) return bestValue;
    if (bestValue > alpha) alpha = bestValue;
  }

  // Step 4. Captures (every evasion in check), best first.
  MovePicker picker(t, board, state, ply, tableMove, inCheck, true);
  Board& child = t.boards[ply + 1];
  PlyState& childState = t.states[ply + 1];
  Move bestMove = NO_MOVE;
  const int futilityBase = standPat + QS_FUTILITY_MARGIN;
  int quietEvasions = 0;
  for (Move move = picker.next(); !isNoMove(move); move = picker.next()) {
    if (!inCheck) {
      // Captures that cannot lift the score to alpha, and captures that lose material, wait.
      const int gain = move.captured == EMPTY ? 0 : ExchangeValue[move.captured];
      // For example, with futilityBase 250, alpha 400 and a victim worth 90, the bound 340 cannot
      // reach alpha. The capture is skipped, and bestValue rises to at most 340. Promotions are
      // never pruned here.
      if (!isPromotionKind(move.kind) && futilityBase + gain <= alpha) {
        bestValue = std::max(bestValue, futilityBase + gain);
        continue;
      }
      if (!isPromotionKind(move.kind) && staticExchange(board, state, move) < 0) continue;
    } else if (!isTactical(move)) {
      // Once a reply is known not to be mated, a few quiet evasions are enough to judge the check.
      if (bestValue > -MATE_THRESHOLD && quietEvasions >= QS_QUIET_EVASIONS) continue;
      ++quietEvasions;
    }
    prefetchPosition(keyAfterMove(board, state, move));
    // The child's picker reads this entry: the piece and destination give its counter move, and
    // `continuation` feeds its quiet scores.
    StackEntry* here = t.stack(ply);
    here->move = move;
    here->piece = board.squares[move.from];
    here->continuation = &t.history.continuation[here->piece][move.to];
    makeMove(move, board, child, state, childState);
    const int v = -quiesce(t, -beta, -alpha, ply + 1, child, childState);
    // A search stopped inside the child leaves `v` meaningless, so nothing from it is used or
    // stored.
    if (stopRequested()) return 0;
    if (v > bestValue) {
      bestValue = v;
      if (v > alpha) {
        bestMove = move;
        if (v >= beta) break;
        alpha = v;
      }
    }
  }

  // Step 5. The table.
  const uint8_t bound = bestValue >= beta                       ? BOUND_LOWER
                        : pvNode && !isNoMove(bestMove) ? BOUND_EXACT
                                                        : BOUND_UPPER;
  // The result is a lower bound after a beta cutoff. It is exact only at a PV node where a move
  // raised alpha, and an upper bound otherwise. In check `rawEval` stays NO_EVAL.
  ttStore(bestValue, ply, QS_TABLE_DEPTH, key, bound, bestMove, rawEval);
  return bestValue;
}
