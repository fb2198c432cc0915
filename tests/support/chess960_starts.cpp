/*
 * Builds Chess960 start positions from their number: chess960_back_rank takes the number apart
 * digit by digit (bishop files by 4 and 4, the queen by 6, the knight pair by 10) and fills the
 * remaining empty files, and chess960_castling_fen keeps only that rank's kings and rooks for a
 * castling test FEN. For 518 the bishops go to f and c, the queen to the third empty file d,
 * knight pair 5 to g and then b, and R, K, R fill a, e and h.
 */
#include "chess960_starts.h"

#include <cctype>

std::string chess960_back_rank(int number) {
    std::string rank(8, ' ');
    // The n-th empty file, a-file first.
    auto place = [&rank](int nth, char piece) {
        for (int file = 0; file < 8; ++file)
            if (rank[file] == ' ' && nth-- == 0) {
                rank[file] = piece;
                return;
            }
    };
    int n = number;
    rank[2 * (n % 4) + 1] = 'B';  // the light-squared bishop: b, d, f or h
    n /= 4;
    rank[2 * (n % 4)] = 'B';      // the dark-squared bishop: a, c, e or g
    n /= 4;
    place(n % 6, 'Q');
    n /= 6;
    constexpr int KNIGHTS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    place(KNIGHTS[n][1], 'N');  // the later one first keeps the earlier one's count
    place(KNIGHTS[n][0], 'N');
    place(0, 'R');
    place(0, 'K');
    place(0, 'R');
    return rank;
}

std::string chess960_castling_fen(int number, bool rook_file_letters) {
    const std::string full = chess960_back_rank(number);
    std::string white;
    int empty = 0;
    for (char piece : full) {
        if (piece != 'K' && piece != 'R') {
            ++empty;
            continue;
        }
        if (empty) white += char('0' + empty);
        empty = 0;
        white += piece;
    }
    if (empty) white += char('0' + empty);
    std::string black;
    for (char c : white) black += char(std::tolower(static_cast<unsigned char>(c)));

    std::string castling = "KQkq";
    if (rook_file_letters) {
        // For 518 the reduced rank is R3K2R, so the rooks stand on files A and H and the field
        // reads HAha.
        const char a_rook = char('A' + full.find('R'));
        const char h_rook = char('A' + full.rfind('R'));
        castling = {h_rook, a_rook, char(std::tolower(h_rook)), char(std::tolower(a_rook))};
    }
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w " + castling + " - 0 1";
}
