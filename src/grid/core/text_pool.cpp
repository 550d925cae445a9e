/*
 * Packs UTF-16 texts into a growing list of chunks and returns a 64-bit reference for each: chunk
 * index, offset and length. Reading decodes the reference, with no table of texts. Adding a chunk
 * moves no characters, so pointers from data() hold until rewind or clear drops or reuses their
 * chunk.
 */
#include "grid/core/text_pool.h"

#include <algorithm>

namespace {
constexpr std::size_t first_chunk_chars = 1 << 10;
constexpr std::size_t max_chunk_chars = 1 << 22;
// Also the marker in a reference's low 24 bits that the real length stands in two units before the
// characters.
constexpr std::uint64_t long_length = 0xffffff;
}  // namespace

text_pool::ref text_pool::add_text(const char16_t* text, std::size_t length) {
    const bool is_long = length >= long_length;
    const std::size_t need = length + (is_long ? 2 : 0);
    // A text never spans chunks: with 1000 of 1024 used, one of 30 opens a chunk of 2048 and the
    // 24 left stay unused.
    if (chunks_.empty() || used_ + need > capacity_) {
        std::size_t size =
            chunks_.empty() ? first_chunk_chars : std::min(capacity_ * 2, max_chunk_chars);
        size = std::max(size, need);
        chunks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
        capacity_ = size;
        used_ = 0;
        bytes_ += size * sizeof(char16_t);
    }
    char16_t* at = chunks_.back().get() + used_;
    const std::uint64_t offset = used_;
    if (is_long) {
        at[0] = char16_t(length >> 16);
        at[1] = char16_t(length & 0xffff);
        at += 2;
    }
    if (length > 0) {
        std::memcpy(at, text, length * sizeof(char16_t));
    }
    used_ += need;
    return (std::uint64_t(chunks_.size() - 1) << 48) | (offset << 24) |
           (is_long ? long_length : length);
}

void text_pool::rewind(const mark& m) {
    // The mark must predate no clear: a count above the present one would append null chunks.
    chunks_.resize(m.chunks);
    used_ = m.used;
    capacity_ = m.capacity;
    bytes_ = m.bytes;
}

std::size_t text_pool::length(ref r) const {
    const std::size_t length = r & long_length;
    if (length != long_length) {
        return length;
    }
    const char16_t* at = chunks_[r >> 48].get() + ((r >> 24) & 0xffffff);
    return (std::size_t(at[0]) << 16) | at[1];
}

const char16_t* text_pool::data(ref r, std::size_t& n) const {
    const char16_t* at = chunks_[r >> 48].get() + ((r >> 24) & 0xffffff);
    n = length(r);
    return (r & long_length) == long_length ? at + 2 : at;
}

QString text_pool::get(ref r) const {
    std::size_t n = 0;
    const char16_t* at = data(r, n);
    return QString(reinterpret_cast<const QChar*>(at), qsizetype(n));
}

void text_pool::clear(bool keep_last) {
    if (keep_last && !chunks_.empty()) {
        // The last chunk is the largest: it serves the next texts.
        std::unique_ptr<char16_t[]> last = std::move(chunks_.back());
        chunks_.clear();
        chunks_.push_back(std::move(last));
        used_ = 0;
        // capacity_ still describes the kept chunk, now the only one counted.
        bytes_ = capacity_ * sizeof(char16_t);
        return;
    }
    chunks_.clear();
    used_ = capacity_ = bytes_ = 0;
}
