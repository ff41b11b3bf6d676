// One crafted file per reader of outside bytes, each run in a child process of its own: the file
// must end refused or loaded, never in an abort, a stall or memory far beyond its size. Rows are
// registered from one source file per area (rows_*.cpp) with HOSTILE_ROWS.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hostile {

using Bytes = std::vector<uint8_t>;

enum class Outcome { kRefused, kLoaded };

struct Row {
    // "<reader>/<what is hostile>", e.g. "motion/bone-count-wraps-the-record-size".
    std::string name;
    // The crafted file; built in the child, so its own size counts toward the memory bound.
    std::function<Bytes()> make;
    // The reader as the runner calls it. `scratch` is an empty folder of the row's own, for
    // readers that take a path or a game folder.
    std::function<Outcome(const Bytes& file, const std::string& scratch)> load;
    // Either outcome passes unless the row names the one it must have.
    enum class Expect { kEither, kRefused, kLoaded } expect = Expect::kEither;
    // Resident memory this row may reach, in MB, when it is held below the table's bound (a row
    // whose own work has a known peak); 0: the table's bound.
    long memoryBoundMb = 0;
};

std::vector<Row>& Rows();

struct Registrar {
    explicit Registrar(std::vector<Row> rows);
};

// Little-endian helpers for the generators.
void Put32(Bytes& b, uint32_t v);
void Put16(Bytes& b, uint16_t v);
void PutText(Bytes& b, const std::string& text);  // the characters and a NUL
// One zlib stream of the bytes (level 9).
Bytes Deflate(const Bytes& plain);

// A zlib stream built piece by piece, for plain images far larger than the bound (a count of a
// hundred million names packs into a few hundred kilobytes): nothing of the plain image is kept.
class DeflateStream {
public:
    DeflateStream();
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;
    void Add(const Bytes& piece);
    void AddRepeated(const Bytes& unit, uint64_t times);
    uint64_t PlainSize() const { return m_plain; }
    Bytes Finish();

private:
    void Feed(const uint8_t* p, size_t n, bool finish);
    struct State;
    State* m_state;
    Bytes m_out;
    uint64_t m_plain = 0;
};

}  // namespace hostile

#define HOSTILE_CONCAT2(a, b) a##b
#define HOSTILE_CONCAT(a, b) HOSTILE_CONCAT2(a, b)
#define HOSTILE_ROWS(...) static ::hostile::Registrar HOSTILE_CONCAT(hostileRows, __LINE__)({__VA_ARGS__})
