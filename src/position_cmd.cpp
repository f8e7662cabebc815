// Copyright (C) 2026-2027 The Pellark authors (see AUTHORS)
// SPDX-License-Identifier: GPL-3.0-or-later
#include "position_cmd.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "movegen.h"
#include "platform.h"
#include "quote.h"
#include "uci_option.h"
#include "words.h"

Board B;

bool chess960()
{
    // Before the defaults are in (the unit tests), castling is classic.
    return option_text(OptionId::Chess960) && option_bool(OptionId::Chess960);
}

void ensure_loaded()
{
    if (!B.initialized)
        load_fen(&B, START_FEN, chess960());
}

namespace {

// Plays the coordinate move `word` if it is one of the legal moves.
bool play_checked(Board* b, const char* word)
{
    move list[MAX_MOVES];
    const move* end = gen_legal(b, list);
    for (const move* m = list; m != end; ++m) {
        char text[16];
        move_to_string(b, *m, text, false);
        if (!std::strcmp(text, word)) {
            play(b, *m);
            return true;
        }
    }
    return false;
}

}  // namespace

void position(const char* line)
{
    const char* rest = rest_at(line, 9);
    const char* fen = std::strstr(rest, "fen ");
    const char* moves = std::strstr(rest, "moves ");

    char canonical[FEN_SIZE] = "";
    if (fen) {
        fen += 4;
        char dropped[256];
        const char* reason = fen_check(fen, canonical, dropped, int(sizeof dropped), chess960());
        const int shown = moves && moves > fen ? int(moves - fen) : int(std::strlen(fen));
        if (reason) {
            std::printf("position(): invalid FEN \"%s\": %s\n", quoted(fen, std::size_t(shown)), reason);
            return;
        }
        if (*dropped)
            std::printf("position(): FEN \"%s\": dropped %s\n", quoted(fen, std::size_t(shown)), dropped);
    }
    load_fen(&B, fen ? canonical : START_FEN, chess960());

    if (!moves)
        return;
    // The move list is walked in place, so that a line of any length is read
    // to its end.
    for (const char* p = moves + 6;;) {
        while (*p == ' ')
            ++p;
        if (!*p)
            return;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        const int len = int(end - p);
        char word[8];
        std::snprintf(word, sizeof word, "%.*s", len, p);
        const int shown = len < 40 ? len : 40;
        if (B.st - B.game_stack >= MAX_GAME_MOVES) {
            std::printf("position(): move \"%s\" not played: the game may not exceed %d moves; rest of the line ignored\n",
                        quoted(p, std::size_t(shown)), MAX_GAME_MOVES);
            return;
        }
        if (len > 5 || !play_checked(&B, word)) {
            std::printf("position(): illegal move \"%s\"; rest of the line ignored\n", quoted(p, std::size_t(shown)));
            return;
        }
        p = end;
    }
}

void perft(const char* line)
{
    Words words(rest_at(line, 6));
    Word word;
    if (!words.next(&word)) {
        std::printf("perft(): missing depth\n");
        return;
    }
    const std::size_t sign = word.text[0] == '+' || word.text[0] == '-';
    bool number = word.len > sign && word.len - sign <= 9;
    for (std::size_t i = sign; i < word.len; ++i)
        number = number && word.text[i] >= '0' && word.text[i] <= '9';
    if (!number) {
        std::printf("perft(): invalid depth \"%s\"\n", quoted(word.text, word.len));
        return;
    }
    const int depth = parse_int(word);
    if (depth < 0) {
        std::printf("perft(): negative depth \"%s\"\n", quoted(word.text, word.len));
        return;
    }
    // Each level plays a move on the state stack; the game and a full-depth
    // search are what the stack is sized for.
    if (depth > MAX_PLY) {
        std::printf("perft(): depth \"%s\" is more than %d\n", quoted(word.text, word.len), MAX_PLY);
        return;
    }
    ensure_loaded();
    const std::uint64_t start = process_clock();
    const std::uint64_t n = ::perft(&B, depth, 0);
    std::printf("time(ms) = %ld\n", long(process_elapsed_ms(start)));
    std::printf("perft(%d) = %" PRIu64 "\n", depth, n);
}
