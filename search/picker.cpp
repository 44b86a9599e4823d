/*
 * Hands out the moves of one node one at a time, best-looking first, without generating or sorting
 * more than each stage needs. `next` is a state machine on `current`: out of check it goes through
 * the table move, the captures that do not lose material, two killers and a counter move, the
 * quiet moves by history, and then the deferred losing captures. In check it plays only the
 * evasions, with the table move sorted first. The quiescence constructor runs its own table-move
 * and capture stages. Selection works in place over `list` from `cursor`, and `lastStage` records
 * which stage produced the move just returned.
 */
#include "search/picker.h"

#include "board/movegen.h"
#include "eval/derived.h"
#include "search/exchange.h"
#include "search/movecheck.h"
#include "search/node.h"

namespace {

// Scales the victim's exchange value in every capture score; quiescence and evasion scores also
// subtract the mover's value once, so a larger victim comes first and then a cheaper attacker.
constexpr int64_t VICTIM_WEIGHT = 16;
constexpr int64_t EVASION_CAPTURE_BONUS = 1 << 20;  // captures of the checker before king steps
// A quiet move taking a piece of each kind (by kind code) out of a cheaper piece's attack; the
// same comes off a move putting it into one. On the scale of the histories' sum.
constexpr int64_t ESCAPE_BONUS[7] = {0, 0, 8000, 8000, 12000, 24000, 0};

// A queen promotion adds a queen's value on top of any captured piece, so a promotion that takes a
// rook counts both; under-promotions add nothing.
inline int64_t victimValue(Move m) {
  int64_t value = m.captured == EMPTY ? 0 : ExchangeValue[m.captured];
  if (m.kind == PROMOTE_QUEEN) value += ExchangeValue[WHITE_QUEEN];
  return value;
}

// Is there a pawn of the side to move one step from promotion?
bool promotionNear(const Board& board, int side) {
  // With a1 as bit 0, these are bits 48–55 (the seventh rank) for white and bits 8–15 (the second
  // rank) for black.
  const Bitboard seventh = side == WHITE ? 0x00FF000000000000ULL : 0x000000000000FF00ULL;
  return (board.pieceBitboards[codeFor(side, PAWN)] & seventh) != 0;
}

}  // namespace

MovePicker::MovePicker(SearchThread& thread, const Board& b, PlyState& s, int p, Move table,
                       bool inCheck)
    : t(thread), board(b), state(s), ply(p), tableMove(table), killer1(NO_MOVE),
      killer2(NO_MOVE), counter(NO_MOVE),
      current(inCheck ? PICK_EVASION_TABLE_MOVE : PICK_TABLE_MOVE) {
  const StackEntry* ss = t.stack(ply);
  killer1 = ss->killers[0];
  killer2 = ss->killers[1];
  const StackEntry* previous = t.stack(ply - 1);
  // The counter move is looked up by the piece and destination square of the move that led here.
  // It is looked up only when such a move exists.
  if (ply > 0 && !isNoMove(previous->move))
    counter = t.history.counterMove[previous->piece][previous->move.to];
}

// The unnamed bool only selects this overload; killers and counter stay NO_MOVE, and the
// quiescence stages never read them.
MovePicker::MovePicker(SearchThread& thread, const Board& b, PlyState& s, int p, Move table,
                       bool inCheck, bool)
    : t(thread), board(b), state(s), ply(p), tableMove(table), killer1(NO_MOVE),
      killer2(NO_MOVE), counter(NO_MOVE),
      current(inCheck ? PICK_EVASION_TABLE_MOVE : PICK_QUIESCENCE_TABLE_MOVE) {
  // Out of check the quiescence search wants only captures and queen promotions from the table.
  if (!inCheck && !isNoMove(tableMove) && !isTactical(tableMove)) tableMove = NO_MOVE;
}

// Moves that the table, killer and counter stages already offered; the quiet stage skips them so
// that no move is returned twice.
bool MovePicker::isSpecial(Move m) const {
  return sameMove(m, tableMove) || sameMove(m, killer1) || sameMove(m, killer2) ||
         sameMove(m, counter);
}

// For moves that did not come from this node's own generation, so they may not fit the position:
// pseudo-legality is checked before full legality.
bool MovePicker::usable(Move m) {
  return !isNoMove(m) && isPseudoLegal(board, state, m) && isLegal(m);
}

// The legality view is built on the first check and then reused for every later move of this
// picker; a node cut off by its table move may never build it.
bool MovePicker::isLegal(Move m) {
  if (!legalityReady) {
    legality = legalityView(board, state);
    legalityReady = true;
  }
  return moveIsLegal(board, state, legality, m);
}

// One step of a selection sort: it swaps the highest score in [cursor, end) into `cursor`, and on
// a tie the earliest one wins. The caller advances `cursor`. For example, scores 5, 9, 9 from
// cursor 0 bring the first 9 to index 0.
int MovePicker::pickBest(int end) {
  int best = cursor;
  for (int i = cursor + 1; i < end; ++i)
    if (list.scores[i] > list.scores[best]) best = i;
  if (best != cursor) {
    std::swap(list.moves[best], list.moves[cursor]);
    std::swap(list.scores[best], list.scores[cursor]);
  }
  return cursor;
}

void MovePicker::scoreCaptures(int begin, int end) {
  for (int i = begin; i < end; ++i) {
    const Move m = list.moves[i];
    const uint8_t piece = board.squares[m.from];
    int64_t score = VICTIM_WEIGHT * victimValue(m) + t.history.capture[piece][m.to][m.captured] / 8;
    // Under-promotions are almost never right: last of all.
    if (isPromotionKind(m.kind) && m.kind != PROMOTE_QUEEN) score = -(int64_t(1) << 30);
    list.scores[i] = score;
  }
}

// Sums the quiet history with the continuation tables left on the stack one, two and four plies
// back, weighted 2, 1 and 1/2. A null table adds nothing.
void MovePicker::scoreQuiets(int begin, int end) {
  const int side = state.side, them = side ^ 1;
  const PieceToHistory* one = t.stack(ply - 1)->continuation;
  const PieceToHistory* two = t.stack(ply - 2)->continuation;
  const PieceToHistory* four = t.stack(ply - 4)->continuation;
  // The squares where a piece of each kind stands attacked by something cheaper.
  const Bitboard byPawn = state.pawnAttacks[them];
  const Bitboard byMinor = byPawn | state.knightAttacks[them] | state.bishopAttacks[them];
  // The masks nest: a queen counts attacks by pawns, minors and rooks, a rook counts pawns and
  // minors, and knights and bishops count pawns only. Pawns and kings get no mask.
  const Bitboard byRook = byMinor | state.rookAttacks[them];
  for (int i = begin; i < end; ++i) {
    const Move m = list.moves[i];
    const uint8_t piece = board.squares[m.from];
    int64_t score = t.history.quiet[side][m.from][m.to];
    if (one) score += 2 * (*one)[piece][m.to];
    if (two) score += (*two)[piece][m.to];
    if (four) score += (*four)[piece][m.to] / 2;
    // A piece leaving such a square for a safe one goes early; one walking into it goes late.
    const uint8_t kind = kindOf(piece);
    const Bitboard threats = kind == QUEEN ? byRook : kind == ROOK ? byMinor
                             : kind == KNIGHT || kind == BISHOP ? byPawn : 0;
    const Bitboard from = Bitboard(1) << m.from, to = Bitboard(1) << m.to;
    // A knight moving from a pawn-attacked square to an unattacked one gains 8000, and one moving
    // the other way loses 8000. A move between two attacked squares keeps its history score.
    if (threats & from) {
      if (!(threats & to)) score += ESCAPE_BONUS[kind];
    } else if (threats & to) {
      score -= ESCAPE_BONUS[kind];
    }
    list.scores[i] = score;
  }
}

// Every pseudo-legal move, captures and promotions first.
void MovePicker::generateAll() {
  // The generator's own scores are unused, because the capture and quiet stages rescore their
  // ranges.
  generateMoves(board, state, list, ply, MoveScoring{noHistory});
  // Partitions the tactical moves into [0, captureEnd) and leaves the quiet moves after them;
  // order within each part is not kept.
  int split = 0;
  for (int i = 0; i < list.count; ++i) {
    if (isTactical(list.moves[i])) {
      std::swap(list.moves[i], list.moves[split]);
      ++split;
    }
  }
  captureEnd = split;
}

Move MovePicker::next() {
  for (;;) {
    switch (current) {
      case PICK_TABLE_MOVE:
      case PICK_QUIESCENCE_TABLE_MOVE:
        ++current;
        lastStage = PICK_TABLE_MOVE;
        // An unusable table move is dropped, and the loop moves on to the next stage.
        if (usable(tableMove)) return tableMove;
        break;

      case PICK_EVASION_TABLE_MOVE:
        // In check the legality filter alone cannot judge a move: the table's move is looked up
        // among the evasions instead and goes first there.
        ++current;
        break;

      case PICK_GENERATE:
        generateAll();
        scoreCaptures(0, captureEnd);
        cursor = 0;
        ++current;
        break;

      case PICK_GOOD_CAPTURES:
        while (cursor < captureEnd) {
          const Move m = list.moves[pickBest(captureEnd)];
          ++cursor;
          // The table move was already offered, or it failed `usable`, so it is skipped here
          // either way.
          if (sameMove(m, tableMove)) continue;
          const bool losing = isPromotionKind(m.kind)
                                  ? m.kind != PROMOTE_QUEEN
                                  : staticExchange(board, state, m) < 0;
          if (losing) {
            // Deferred moves keep their pick order, which is descending capture score. Their
            // legality is checked only when PICK_BAD_CAPTURES returns them.
            bad[badCount++] = m;
            continue;
          }
          if (!isLegal(m)) continue;
          lastStage = PICK_GOOD_CAPTURES;
          return m;
        }
        ++current;
        break;

      case PICK_KILLER_1:
      case PICK_KILLER_2:
      case PICK_COUNTER: {
        const Move m = current == PICK_KILLER_1   ? killer1
                       : current == PICK_KILLER_2 ? killer2
                                                  : counter;
        // Each of the three stages runs once: `current` is advanced before any early exit, so a
        // skipped candidate simply leads to the next stage.
        const int stageNow = current++;
        if (quietsSkipped || isNoMove(m) || isTactical(m) || sameMove(m, tableMove)) break;
        // A second killer or counter move equal to an earlier candidate would be returned twice.
        if (stageNow >= PICK_KILLER_2 && sameMove(m, killer1)) break;
        if (stageNow == PICK_COUNTER && sameMove(m, killer2)) break;
        if (!usable(m)) break;
        lastStage = stageNow;
        return m;
      }

      case PICK_QUIETS:
        // Quiet moves are scored once, on first entry, when the capture stage has moved `cursor`
        // exactly to the end of the tactical range.
        if (cursor == captureEnd && !quietsSkipped) scoreQuiets(captureEnd, list.count);
        while (!quietsSkipped && cursor < list.count) {
          const Move m = list.moves[pickBest(list.count)];
          ++cursor;
          if (isSpecial(m)) continue;
          if (!isLegal(m)) continue;
          lastStage = PICK_QUIETS;
          return m;
        }
        ++current;
        break;

      case PICK_BAD_CAPTURES:
        while (badCursor < badCount) {
          // Legality is checked only now, because these moves were set aside without it.
          const Move m = bad[badCursor++];
          if (!isLegal(m)) continue;
          lastStage = PICK_BAD_CAPTURES;
          return m;
        }
        current = PICK_DONE;
        break;

      case PICK_EVASION_GENERATE: {
        // The evasions come legal already.
        generateEvasionsIfInCheck(board, state, list);
        const int side = state.side;
        for (int i = 0; i < list.count; ++i) {
          const Move m = list.moves[i];
          if (isNoMove(m)) {  // struck out by the legality filter; skipped when picked
            list.scores[i] = 0;
            continue;
          }
          const uint8_t piece = board.squares[m.from];
          // For example, a pawn and a queen that can both take the checker score apart by the
          // difference of their own values. A table move's score of 2^40 puts it first.
          list.scores[i] = isTactical(m) ? EVASION_CAPTURE_BONUS + VICTIM_WEIGHT * victimValue(m) -
                                               ExchangeValue[piece]
                                         : int64_t(t.history.quiet[side][m.from][m.to]);
          if (sameMove(m, tableMove)) list.scores[i] = int64_t(1) << 40;
        }
        cursor = 0;
        ++current;
        break;
      }

      case PICK_EVASIONS:
        while (cursor < list.count) {
          const Move m = list.moves[pickBest(list.count)];
          ++cursor;
          if (isNoMove(m)) continue;
          // A returned table move is reported as PICK_TABLE_MOVE, the same as out of check.
          lastStage = sameMove(m, tableMove) ? PICK_TABLE_MOVE : PICK_EVASIONS;
          return m;
        }
        current = PICK_DONE;
        break;

      case PICK_QUIESCENCE_GENERATE: {
        // Captures, plus queen promotions when a pawn stands one step from them.
        if (promotionNear(board, state.side)) {
          // Full generation is filtered down to captures and queen promotions. Under-promotions
          // that capture survive this filter and are dropped at PICK_QUIESCENCE_CAPTURES.
          generateMoves(board, state, list, ply, MoveScoring{noHistory});
          int kept = 0;
          for (int i = 0; i < list.count; ++i)
            if (list.moves[i].captured != EMPTY || list.moves[i].kind == PROMOTE_QUEEN)
              list.moves[kept++] = list.moves[i];
          list.count = kept;
        } else {
          generateCaptures(board, state, list, noHistory);
        }
        for (int i = 0; i < list.count; ++i) {
          const Move m = list.moves[i];
          // A quiet queen promotion scores as a queen victim minus the pawn's value.
          list.scores[i] = VICTIM_WEIGHT * victimValue(m) - ExchangeValue[board.squares[m.from]];
        }
        cursor = 0;
        ++current;
        break;
      }

      case PICK_QUIESCENCE_CAPTURES:
        while (cursor < list.count) {
          const Move m = list.moves[pickBest(list.count)];
          ++cursor;
          // A table move kept by the quiescence constructor is tactical, so it was offered in
          // PICK_QUIESCENCE_TABLE_MOVE.
          if (sameMove(m, tableMove)) continue;
          if (isPromotionKind(m.kind) && m.kind != PROMOTE_QUEEN) continue;
          if (!isLegal(m)) continue;
          lastStage = PICK_QUIESCENCE_CAPTURES;
          return m;
        }
        current = PICK_DONE;
        break;

      default:
        // This also covers PICK_DONE, so calls after the last move keep returning NO_MOVE.
        return NO_MOVE;
    }
  }
}
