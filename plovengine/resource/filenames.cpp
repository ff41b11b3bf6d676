/*
 * Joins a model's folder name into the paths of its files, and turns paths into keys that can be
 * compared byte by byte.
 */
#include "plovengine/resource/filenames.h"

#include "foundation/common/sjis.h"

namespace plovengine {

std::string MakeModelFileName(const std::string& model, const std::string& extension) {
    return common::AddBackslash(model) + common::GetFileName(model) + extension;
}

std::string MakePolFileName(const std::string& model) { return MakeModelFileName(model, ".pol"); }
std::string MakePngFileName(const std::string& model) { return MakeModelFileName(model, ".png"); }
std::string MakeTxtexFileName(const std::string& model) { return MakeModelFileName(model, ".txtex"); }

std::string MakeMotFileName(const std::string& model, const std::string& motion) {
    return common::AddBackslash(model) + motion + ".mot";
}

std::string MakePathKey(const std::string& path) {
    std::string key = path;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto b = static_cast<unsigned char>(key[i]);
        // The second byte of a Shift-JIS character can have the value of an ASCII capital, so it
        // is stepped over; lowering it would make another character. A lead byte that ends the
        // string has no partner and is left as it is.
        if (common::IsSJISLeadByte(b) && i + 1 < key.size()) {
            ++i;
        } else if (b >= 'A' && b <= 'Z') {
            key[i] = static_cast<char>(b - 'A' + 'a');
        } else if (b == '/') {
            key[i] = '\\';
        }
    }
    return key;
}

}  // namespace plovengine
