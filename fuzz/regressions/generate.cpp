// Writes the fuzz regression inputs: files that once made a reader allocate for a count its file
// names, or work quadratically in one, each into the folder of the fuzz target that reads it
// (<out>/<target>/<name>). scripts/fuzz-regressions runs every target on its inputs with the fuzz
// runs' limits. The inputs are made here from their description so that no binary file is kept.
//   fuzz_regression_inputs OUT
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

class CBytes {
public:
    void Text(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        m_bytes.push_back(0);
    }
    void Int(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    void Bytes(const std::vector<uint8_t>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

bool Write(const std::filesystem::path& out, const std::string& target, const std::string& name, const CBytes& b) {
    std::error_code ec;
    std::filesystem::create_directories(out / target, ec);
    std::ofstream f(out / target / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.Get().data()), static_cast<std::streamsize>(b.Get().size()));
    if (!f) std::fprintf(stderr, "fuzz_regression_inputs: cannot write %s/%s\n", target.c_str(), name.c_str());
    return static_cast<bool>(f);
}

// A motion whose bone count times its per-bone size (a 9-byte head and 44 bytes a frame) wraps in
// 64 bits to the 661,055 bytes that follow: a short file that asks for 1.76e9 tracks.
CBytes MotionCountsThatWrap() {
    CBytes b;
    b.Text("MOT");
    b.Int(0);
    b.Int(2147435191);  // frames
    b.Int(1757071723);  // bones
    b.Zeros(661055);
    return b;
}

// 100,000 bones, none of whose parents exists: a parent search by a scan of every bone is
// quadratic in a count the file names.
CBytes MotionManyOrphanBones() {
    constexpr int32_t kBones = 100000;
    CBytes b;
    b.Text("MOT");
    b.Int(0);
    b.Int(0);  // frames
    b.Int(kBones);
    for (int32_t i = 0; i < kBones; ++i) {
        b.Text("");
        b.Int(i);
        b.Int(kBones + i);  // a parent id no bone has
    }
    return b;
}

// A compiled script whose ENUM chunk names 50,000,000 names of one byte each: a 50 MB body packed
// into a file of some 50 KB. Sized as strings before they are read, the names take 1.6 GB.
CBytes ScriptManyEnumNames() {
    constexpr uint32_t kNames = 50000000;
    CBytes body;
    body.Bytes({'E', 'N', 'U', 'M'});
    body.Int(static_cast<int32_t>(kNames));
    body.Zeros(kNames);
    const std::vector<uint8_t>& plain = body.Get();
    uLongf packedSize = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);
    CBytes b;
    b.Bytes({'O', 'K', '2', 0});
    b.Int(0);
    b.Int(static_cast<int32_t>(plain.size()));
    b.Int(static_cast<int32_t>(packed.size()));
    b.Bytes(packed);
    return b;
}

// A text input as it stands (no NUL after it).
CBytes Plain(const std::string& text) {
    CBytes b;
    b.Bytes(std::vector<uint8_t>(text.begin(), text.end()));
    return b;
}

std::string Repeated(const std::string& unit, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// A start-up ini of twenty million two-byte names in one LoadDLL list (40 MB): each became a
// string of its own, a gigabyte in all.
CBytes IniManyDllNames() {
    std::vector<uint8_t> text;
    const std::string head = "LoadDLL = {";
    text.reserve(head.size() + 40'000'001);
    text.insert(text.end(), head.begin(), head.end());
    for (int i = 0; i < 20'000'000; ++i) text.push_back('a'), text.push_back(',');
    text.push_back('}');
    CBytes b;
    b.Bytes(text);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_regression_inputs OUT\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    bool ok = true;
    ok &= Write(out, "mot_fuzz", "track-count-wraps", MotionCountsThatWrap());
    ok &= Write(out, "mot_fuzz", "many-orphan-bones", MotionManyOrphanBones());
    ok &= Write(out, "okb_fuzz", "many-enum-names", ScriptManyEnumNames());
    // The tools' own readers: a few words that asked for gigabytes or a long walk.
    ok &= Write(
        out, "flatdesc_fuzz", "graphic-layer-two-billion-frames-long",
        Plain("header new version 15\ntimeline\n  layer far 3 0 2000000000\n  frame 1999999999\n  key x 1\nend\n"));
    ok &= Write(out, "flatdesc_fuzz", "old-graphic-layer-of-a-million-frames",
                Plain("header new version 8\ntimeline\n  layer long 3 0 1048576\nend\n"));
    ok &= Write(out, "ovekdesc_fuzz", "header-padding-of-4-gib",
                Plain("ovek width=16 height=16\nheader-padding 4294967295\n"));
    ok &= Write(out, "ovekdesc_fuzz", "long-skip-runs",
                Plain("ovek width=16 height=16\npicture P time=0\n" + Repeated("mb 8 skip=1000000\n", 20000)));
    ok &= Write(out, "wavnotes_fuzz", "notes-past-the-longest-file", Plain("\3" + Repeated("A4:60000 ", 400)));
    ok &= Write(out, "wavnotes_fuzz", "many-short-notes", Plain(std::string(1, '\1') + Repeated("C4:1 ", 30000)));
    ok &= Write(out, "soundgolden_fuzz", "count-beyond-the-capture", Plain("4000000000 0 0\n"));
    ok &= Write(out, "ini_fuzz", "many-dll-names", IniManyDllNames());
    return ok ? 0 : 1;
}
