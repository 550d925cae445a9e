#pragma once
// The texts of a grid's cells, kept one after another in chunks that never move.

#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Texts of all cells, in chunks that never move. A reference packs the chunk (16 bits), the
// offset in it (24 bits) and the length (24 bits); a text of 2^24 - 1 characters or more keeps
// its length in the two characters before it.
class text_pool {
  public:
    using ref = std::uint64_t;
    ref add(const char16_t* text, std::size_t length) {
        // A short text where the last chunk has room (nearly every cell) is copied here, in
        // words: the library's copy costs more than the copying for so few characters.
        if (length > 0 && length <= short_text && used_ + length <= capacity_) {
            char16_t* at = chunks_.back().get() + used_;
            if (length >= 4) {
                for (std::size_t i = 0; i + 4 < length; i += 4) {
                    std::memcpy(at + i, text + i, 8);
                }
                std::memcpy(at + length - 4, text + length - 4, 8);  // the last four, overlapping
            } else {
                at[0] = text[0];
                at[length - 1] = text[length - 1];
                at[length / 2] = text[length / 2];
            }
            const ref r = (ref(chunks_.size() - 1) << 48) | (ref(used_) << 24) | ref(length);
            used_ += length;
            return r;
        }
        return add_text(text, length);
    }
    QString get(ref r) const;
    const char16_t* data(ref r, std::size_t& length) const;
    std::size_t length(ref r) const;
    void clear(bool keep_last = false);  // keep_last: its memory serves the next texts
    std::size_t bytes() const { return bytes_; }
    // Where the next text goes; rewind() drops every text added after that point.
    struct mark {
        std::size_t chunks = 0, used = 0, capacity = 0, bytes = 0;
    };
    mark end_mark() const { return {chunks_.size(), used_, capacity_, bytes_}; }
    void rewind(const mark& m);

  private:
    static constexpr std::size_t short_text = 64;
    ref add_text(const char16_t* text, std::size_t length);

    std::vector<std::unique_ptr<char16_t[]>> chunks_;
    std::size_t used_ = 0;      // characters used in the last chunk
    std::size_t capacity_ = 0;  // characters of the last chunk
    std::size_t bytes_ = 0;
};
