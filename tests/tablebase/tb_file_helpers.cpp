/*
 * Builds table bytes and odd file-system entries for the tablebase tests. A seeded linear
 * congruential generator makes the sample tables and the random bytes. Other helpers stamp a
 * banner and refresh the header checksum, or make a pipe, folder, socket or dangling link. Further
 * helpers write bytes to a numbered .emd file, open a decoder on it and decode it block by block.
 */
#include "tb_file_helpers.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace tb_test {

namespace {

uint32_t next_random(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    // The top 24 bits are returned since the low bits of such a generator repeat with short
    // periods.
    return *state >> 8;
}

// Numbers the files open_decoder writes, so repeated calls in one folder do not overwrite each
// other.
int file_counter = 0;

}  // namespace

std::vector<uint8_t> sample_table(size_t size, uint32_t seed) {
    std::vector<uint8_t> data;
    data.reserve(size);
    uint32_t state = seed;
    while (data.size() < size) {
        const uint32_t pick = next_random(&state) % 10;
        const size_t run = 1 + next_random(&state) % 300;
        // pick 0-3 gives a run of up to 300 copies of a value 0..6, 4-7 a copy from 1..64 bytes
        // back, and anything else about run/4+1 random bytes.
        if (pick < 4) {  // a run of one value
            data.insert(data.end(), run, uint8_t(next_random(&state) % 7));
        } else if (pick < 8 && data.size() > 64) {  // a repeat from a little way back
            const size_t back = 1 + next_random(&state) % 64;
            // Pushing byte by byte lets a copy overlap itself: with back 1 the last byte repeats
            // run times.
            for (size_t i = 0; i < run; ++i) data.push_back(data[data.size() - back]);
        } else {  // noise
            for (size_t i = 0; i < run / 4 + 1; ++i) data.push_back(uint8_t(next_random(&state)));
        }
    }
    // The last round may overshoot, and trimming leaves exactly size bytes.
    data.resize(size);
    return data;
}

std::vector<uint8_t> random_bytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> data(size);
    uint32_t state = seed;
    for (uint8_t& b : data) b = uint8_t(next_random(&state));
    return data;
}

std::vector<uint8_t> with_banner(std::vector<uint8_t> file, const char* text) {
    const size_t length = std::strlen(text);
    // The file must hold at least TB_BANNER_SIZE bytes; banner bytes past the text are zeroed.
    for (size_t i = 0; i < size_t(TB_BANNER_SIZE); ++i) file[i] = i < length ? uint8_t(text[i]) : 0;
    tb_encoder::refresh_header_crc(file);
    return file;
}

const char* not_a_file_name(NotAFile kind) {
    switch (kind) {
        case NotAFile::NAMED_PIPE: return "a named pipe";
        case NotAFile::FOLDER: return "a folder";
        case NotAFile::SOCKET: return "a socket";
        case NotAFile::DANGLING_LINK: return "a link to nothing";
    }
    return "?";
}

bool make_not_a_file(const std::string& path, NotAFile kind) {
    switch (kind) {
        case NotAFile::NAMED_PIPE: return mkfifo(path.c_str(), 0644) == 0;
        case NotAFile::FOLDER: return mkdir(path.c_str(), 0755) == 0;
        case NotAFile::DANGLING_LINK: return symlink((path + ".gone").c_str(), path.c_str()) == 0;
        case NotAFile::SOCKET: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path needs room for the terminating zero, so a path of its full size or longer
            // is refused.
            if (path.size() >= sizeof(address.sun_path)) return false;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0) return false;
            const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
            close(fd);  // the name stays
            return bound;
        }
    }
    return false;
}

OpenFile::OpenFile(const std::string& path) { open_positioned_file(path.c_str(), &file_); }
OpenFile::~OpenFile() { close_positioned_file(&file_); }

void open_decoder(const TempDir& dir, const std::vector<uint8_t>& bytes, OpenedDecoder* out) {
    out->path = dir.file("table" + std::to_string(file_counter++) + ".emd");
    tb_encoder::write_bytes(out->path, bytes);
    OpenFile file(out->path);
    out->error = decomp_open(&out->decoder, file.file());
}

DecodeResult decode_file(const TempDir& dir, const std::vector<uint8_t>& bytes) {
    DecodeResult result;
    OpenedDecoder opened;
    open_decoder(dir, bytes, &opened);
    if ((result.error = opened.error) != 0) return result;
    OpenFile file(opened.path);
    TbDecodeState* state = nullptr;
    decomp_alloc_state(&state);
    std::vector<uint8_t> block(TB_BLOCK_SIZE);
    for (uint32_t i = 0; i < opened.decoder->block_count && result.error == 0; ++i) {
        // The state is reset onto the same buffer for each block, and each block's bytes are
        // appended before the next overwrites them.
        decomp_init_state(state, block.data());
        result.error = decomp_read_block(opened.decoder, state, file.file(), i);
        if (result.error == 0) result.error = decomp_decode_block(opened.decoder, state, state->block_size);
        if (result.error == 0) result.data.insert(result.data.end(), block.begin(), block.begin() + state->block_size);
    }
    decomp_free_state(state);
    return result;
}

}  // namespace tb_test
