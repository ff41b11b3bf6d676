// The ADV engine's readers: a compiled scenario function, read as the archive's entries are.
#include "adv/advengine/functionsyntax.h"
#include "foundation/fileimage/fileimage.h"
#include "tests/hostile/hostile.h"

namespace hostile {
namespace {

// A function entry declaring an unpacked body of 2 GiB − 16 over 2.1 MB of packed bytes (enough
// for the declared size to be plausible), whose stream holds a kilobyte: the body was once
// zero-filled to the declared size before the stream was tried.
Bytes SfBodyDeclaredHuge() {
    Bytes packed = Deflate(Bytes(1024, 0));
    packed.resize(2100000, 0x5A);
    Bytes out;
    out.insert(out.end(), {'S', 'F', ' ', ' '});
    Put32(out, 1);
    Put32(out, static_cast<uint32_t>(packed.size()));
    Put32(out, 0x7FFFFFF0u);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

Outcome ReadSf(const Bytes& file, const std::string&) {
    advengine::CFunctionSyntax function;
    fileimage::CFileImageBitAnalyser reader(file.data(), file.size());
    return function.ReadCompiled(reader) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"sf/body-declared-beyond-the-stream", SfBodyDeclaredHuge, ReadSf, Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
