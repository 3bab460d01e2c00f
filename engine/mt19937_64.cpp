// The generator is kept bit for bit as published: files must equal what
// the reference gives for the same key, so the seedings, the regeneration
// and the tempering are its own routines (the regeneration on the vector
// paths of the character kernels, which give the same words). The fills hand whole stretches
// of the regenerated state to the character kernels rather than drawing
// word by word, which is where a run spends its time.
#include "engine/mt19937_64.h"

#include <algorithm>

#include "engine/char_kernels.h"
#include "engine/char_kernels_impl.h"
#include "engine/mt64_jump.h"
#include "engine/mt64_recurrence.h"

namespace {

constexpr int kWords = Mt19937_64::kStateWords;
// The field kernel counts its cycle in 32 bits.
constexpr std::int64_t kLongestKernelField = std::int64_t(1) << 30;

constexpr char kDigits[] = "0123456789";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

} // namespace

void Mt19937_64::seed(result_type value) {
    mt64::SeedState(m_state, value);
    m_index = kWords;
}

void Mt19937_64::seed(const std::uint64_t* key, std::size_t length) {
    seed(19650218ULL);
    std::size_t i = 1;
    std::size_t j = 0;
    for (std::size_t k = std::max(std::size_t(kWords), length); k != 0; --k) {
        const std::uint64_t prev = m_state[i - 1];
        m_state[i] = (m_state[i] ^ ((prev ^ (prev >> 62)) * 3935559000370003845ULL)) + key[j] +
                     std::uint64_t(j);
        ++i;
        ++j;
        if (i >= std::size_t(kWords)) {
            m_state[0] = m_state[kWords - 1];
            i = 1;
        }
        if (j >= length)
            j = 0;
    }
    for (std::size_t k = kWords - 1; k != 0; --k) {
        const std::uint64_t prev = m_state[i - 1];
        m_state[i] =
            (m_state[i] ^ ((prev ^ (prev >> 62)) * 2862933555777941757ULL)) - std::uint64_t(i);
        ++i;
        if (i >= std::size_t(kWords)) {
            m_state[0] = m_state[kWords - 1];
            i = 1;
        }
    }
    m_state[0] = 1ULL << 63;
    m_index = kWords;
}

int Mt19937_64::ReadyWords() {
    if (m_index >= kWords) {
        if (m_index == kWords + 1)
            seed(default_seed);
        RegenerateWords(m_state);
        m_index = 0;
    }
    return kWords - m_index;
}

Mt19937_64::result_type Mt19937_64::operator()() {
    ReadyWords();
    return char_kernels::TemperWord(m_state[m_index++]);
}

void Mt19937_64::discard(unsigned long long count) {
    // Regenerating costs about 0.15 ns a draw; the polynomial jump a few
    // milliseconds whatever the distance, so it wins from some 16 million
    // draws on.
    constexpr unsigned long long kJumpFrom = 16ULL << 20;
    if (count >= kJumpFrom) {
        Jump(count);
        return;
    }
    while (count > 0) {
        const int ready = ReadyWords();
        const int take = count < unsigned(ready) ? int(count) : ready;
        m_index += take;
        count -= unsigned(take);
    }
}

bool Mt19937_64::operator==(const Mt19937_64& other) const {
    constexpr int kNeverSeeded = kWords + 1;
    const bool mine = m_index == kNeverSeeded, theirs = other.m_index == kNeverSeeded;
    if (mine != theirs)
        return mine ? Mt19937_64(default_seed) == other : *this == Mt19937_64(default_seed);
    // Two generators never seeded both draw the default seeding's outputs,
    // whatever their words.
    return m_index == other.m_index &&
           (mine || std::equal(m_state, m_state + kWords, other.m_state));
}

char Mt19937_64::Char(CharMode mode, std::int64_t position) {
    switch (mode) {
    case CharMode::Digits:
        return kDigits[(*this)() % 10];
    case CharMode::Letters:
        return kLetters[(*this)() % 52];
    case CharMode::Alphanumeric:
        // Test the low bit, not "% 2 == 1", so negative odd positions count as odd.
        return (position & 1) ? kLetters[(*this)() % 52] : kDigits[(*this)() % 10];
    }
    return '\0';
}

// For Alternating, out[0] is at an even record position.
void Mt19937_64::Fill(char* out, std::int64_t count, Pattern pattern) {
    std::int64_t done = 0;
    while (done < count) {
        const int n = int(std::min<std::int64_t>(count - done, ReadyWords()));
        const std::uint64_t* words = m_state + m_index;
        switch (pattern) {
        case Pattern::Digits:
            DigitsFromWords(words, std::size_t(n), out + done);
            break;
        case Pattern::Letters:
            LettersFromWords(words, std::size_t(n), out + done);
            break;
        case Pattern::Alternating:
            AlternatingFromWords(words, std::size_t(n), out + done, unsigned(done & 1));
            break;
        }
        m_index += n;
        done += n;
    }
}

void Mt19937_64::FillChars(char* out, std::int64_t count, CharMode mode, std::int64_t position) {
    if (count <= 0 || !IsKnownMode(mode))
        return;
    if (mode == CharMode::Digits || (mode == CharMode::Alphanumeric && !(position & 1)))
        Fill(out, count, Pattern::Digits);
    else
        Fill(out, count, Pattern::Letters);
}

void Mt19937_64::FillRecord(char* out, std::int64_t count, CharMode mode) {
    if (count <= 0 || !IsKnownMode(mode))
        return;
    if (mode == CharMode::Alphanumeric)
        Fill(out, count, Pattern::Alternating);
    else
        FillChars(out, count, mode, 0);
}

void Mt19937_64::FillFields(char* out, std::int64_t fieldCount, std::int64_t fieldLength,
                            CharMode mode, std::int64_t firstField) {
    if (fieldCount <= 0 || fieldLength <= 0 || !IsKnownMode(mode))
        return;
    if (mode != CharMode::Alphanumeric) {
        Fill(out, fieldCount * fieldLength,
             mode == CharMode::Digits ? Pattern::Digits : Pattern::Letters);
        return;
    }
    // The kernel follows the letters-digits cycle of two fields itself, so
    // each word is mapped once whatever the field length; phase carries the
    // place in that cycle from one stretch of the state to the next. An
    // odd-numbered first field starts the cycle with its letters.
    if (fieldLength > kLongestKernelField) {
        for (std::int64_t f = 0; f < fieldCount; ++f, out += fieldLength)
            FillChars(out, fieldLength, mode, firstField + f);
        return;
    }
    std::uint32_t phase = (firstField & 1) ? 0 : std::uint32_t(fieldLength);
    for (std::int64_t left = fieldCount * fieldLength; left > 0;) {
        const int n = int(std::min<std::int64_t>(left, ReadyWords()));
        phase = FieldsFromWords(m_state + m_index, std::size_t(n), out, std::uint32_t(fieldLength),
                                phase);
        out += n;
        left -= n;
        m_index += n;
    }
}
