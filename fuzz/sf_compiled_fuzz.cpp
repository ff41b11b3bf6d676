// Compiled scenario functions from hostile bytes. The first byte picks what the rest is:
//   0: the whole entry;
//   1: the inflated body, wrapped in a valid header around a valid zlib stream, since random
//      bytes rarely inflate.
// A function that reads is queried whole and must survive the round trip through the writer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adv/advengine/functionsyntax.h"
#include "foundation/common/memory.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"
#include "fuzz/sffuzz.h"

namespace {

std::vector<uint8_t> Wrap(const uint8_t* body, size_t size) {
    auto deflater = wembly::CreateZlibCompressor(wembly::kZlibModeFast);
    common::CInterfacePtr<IMemory> packed(deflater->Compress(body, static_cast<uint32_t>(size)));
    sffuzz::Check(packed.IsValid());
    fileimage::CFileImageMaker m;
    m.WriteText("SF  ");
    m.WriteInt32(1);
    m.WriteInt32(static_cast<int32_t>(packed->GetSize()));
    m.WriteInt32(static_cast<int32_t>(size));
    m.WriteBytes(packed->GetData(), static_cast<int32_t>(packed->GetSize()));
    return m.TakeData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<uint8_t> entry =
        data[0] % 2 == 0 ? std::vector<uint8_t>(data + 1, data + size) : Wrap(data + 1, size - 1);
    static advengine::CFunctionSyntax function;  // kept, as the engine keeps its one function
    fileimage::CFileImageBitAnalyser reader(entry);
    if (function.ReadCompiled(reader)) sffuzz::Exercise(function);
    return 0;
}
