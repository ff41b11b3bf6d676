#include "tools/exbin/exbin.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "foundation/common/formatconstants.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/wembly/zlibcodec.h"

namespace exbin {

namespace {

void PutInt(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

void PutFloat(std::vector<uint8_t>& out, float v) { PutInt(out, std::bit_cast<int32_t>(v)); }

void PutString(std::vector<uint8_t>& out, const std::string& s) {
    PutInt(out, static_cast<int32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

void AppendNode(std::vector<uint8_t>& out, const SNode& node);

// A value preceded by its type code and a size counting the value's bytes (never 0).
void AppendTypedSized(std::vector<uint8_t>& out, const SValue& v, const std::string* nameField) {
    std::vector<uint8_t> body;
    if (nameField) PutString(body, *nameField);
    AppendValue(body, v);
    PutInt(out, v.type);
    PutInt(out, body.empty() ? 4 : static_cast<int32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

void AppendNode(std::vector<uint8_t>& out, const SNode& node) {
    PutInt(out, node.hasValue);
    if (node.hasValue == 1) {
        const SValue empty;
        const std::string noName;
        AppendTypedSized(out, node.value.empty() ? empty : node.value[0], &noName);
    }
    PutInt(out, node.childCount.value_or(static_cast<int32_t>(node.children.size())));
    for (const auto& c : node.children) {
        PutString(out, c.name);
        AppendNode(out, c.node);
    }
}

}  // namespace

SValue Int(int32_t v) {
    SValue r;
    r.type = 1;
    r.i = v;
    return r;
}
SValue Float(float v) {
    SValue r;
    r.type = 2;
    r.f = v;
    return r;
}
SValue String(const std::string& v) {
    SValue r;
    r.type = 3;
    r.s = v;
    return r;
}
SValue Array(std::vector<SValue> elements) {
    SValue r;
    r.type = 5;
    r.elements = std::move(elements);
    return r;
}
SValue Tree(SNode root) {
    SValue r;
    r.type = 6;
    r.root.push_back(std::move(root));
    return r;
}
SNode Node() { return SNode{}; }
SNode Node(SValue value) {
    SNode n;
    n.hasValue = 1;
    n.value.push_back(std::move(value));
    return n;
}

void AppendValue(std::vector<uint8_t>& out, const SValue& v) {
    switch (v.type) {
    case 1: PutInt(out, v.i); break;
    case 2: PutFloat(out, v.f); break;
    case 3: PutString(out, v.s); break;
    case 4: {
        PutInt(out, v.columnCount.value_or(static_cast<int32_t>(v.columns.size())));
        for (const auto& c : v.columns) {
            PutInt(out, c.type);
            PutString(out, c.name);
            PutInt(out, c.hasDefault);
            PutInt(out, c.key);
            if (c.hasDefault == 1) {
                SValue d;
                d.type = c.type;
                AppendValue(out, c.defaultValue.empty() ? d : c.defaultValue[0]);
            }
        }
        PutInt(out, v.rowCount.value_or(static_cast<int32_t>(v.rows.size())));
        PutInt(out, v.cellsPerRow.value_or(v.rows.empty() ? 0 : static_cast<int32_t>(v.rows[0].size())));
        for (const auto& row : v.rows) {
            for (const auto& cell : row) {
                PutInt(out, cell.type);
                AppendValue(out, cell);
            }
        }
        break;
    }
    case 5:
        PutInt(out, v.elementCount.value_or(static_cast<int32_t>(v.elements.size())));
        for (const auto& e : v.elements) AppendTypedSized(out, e, nullptr);
        break;
    case 6:
        PutString(out, v.treeName);
        AppendNode(out, v.root.empty() ? SNode{} : v.root[0]);
        break;
    default: break;
    }
}

std::vector<uint8_t> BuildBody(const std::vector<SEntry>& entries) {
    std::vector<uint8_t> out;
    for (const auto& e : entries) {
        std::vector<uint8_t> body;
        PutString(body, e.name);
        AppendValue(body, e.value);
        PutInt(out, e.value.type);
        PutInt(out, e.size.value_or(static_cast<int32_t>(body.size())));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

void ScrambleBytes(std::vector<uint8_t>& bytes) {
    for (auto& b : bytes) b = std::rotl(b, formatconst::kEXScrambleRotation[std::popcount(b)]);
}

void UnscrambleBytes(std::vector<uint8_t>& bytes) {
    for (auto& b : bytes) b = std::rotr(b, formatconst::kEXScrambleRotation[std::popcount(b)]);
}

std::vector<uint8_t> PackBody(const std::vector<uint8_t>& body) {
    auto deflater = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    if (deflater.IsNull()) return {};
    common::CInterfacePtr<IMemory> m(deflater->Compress(body.data(), static_cast<uint32_t>(body.size())));
    if (m.IsNull()) return {};
    const auto* p = static_cast<const uint8_t*>(m->GetData());
    std::vector<uint8_t> packed(p, p + m->GetSize());
    ScrambleBytes(packed);
    return packed;
}

std::vector<uint8_t> BuildImageFromBody(const std::vector<uint8_t>& body, int32_t entryCount,
                                        const SImageOptions& options) {
    std::vector<uint8_t> packed = PackBody(body);
    std::string magic = options.headerMagic;
    magic.resize(4, '\0');
    std::vector<uint8_t> payload(magic.begin(), magic.end());
    PutInt(payload, options.version);
    PutInt(payload, entryCount);
    payload.insert(payload.end(), options.headerExtra.begin(), options.headerExtra.end());

    std::vector<uint8_t> out = {'H', 'E', 'A', 'D'};
    PutInt(out, static_cast<int32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    const char data[4] = {'D', 'A', 'T', 'A'};
    out.insert(out.end(), data, data + 4);
    PutInt(out, options.packedLength.value_or(static_cast<int32_t>(packed.size())));
    PutInt(out, options.unpackedLength.value_or(static_cast<int32_t>(body.size())));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

std::vector<uint8_t> BuildImage(const std::vector<SEntry>& entries, const SImageOptions& options) {
    return BuildImageFromBody(BuildBody(entries), options.entryCount.value_or(static_cast<int32_t>(entries.size())),
                              options);
}

bool WriteImage(const std::string& path, const std::vector<SEntry>& entries, const SImageOptions& options,
                std::string* error) {
    const std::vector<uint8_t> image = BuildImage(entries, options);
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

}  // namespace exbin
