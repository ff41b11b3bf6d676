// Names of a model's files and the key forms the 3-D data compares names in. A model name is a
// folder ("chara\hero"); its files carry the folder's last component ("chara\hero\hero.pol").
#pragma once

#include <string>

namespace plovengine {

// AddBackslash(model) + GetFileName(model) + extension (with its full stop).
std::string MakeModelFileName(const std::string& model, const std::string& extension);
std::string MakePolFileName(const std::string& model);    // ...\hero.pol
std::string MakePngFileName(const std::string& model);    // ...\hero.png
std::string MakeTxtexFileName(const std::string& model);  // ...\hero.txtex
// AddBackslash(model) + motion + ".mot".
std::string MakeMotFileName(const std::string& model, const std::string& motion);

// ASCII A-Z lowered and every single-byte '/' turned into '\'; two-byte characters unchanged.
// Folder files, archive directories and 3-D EX directories are matched in this form.
std::string MakePathKey(const std::string& path);

}  // namespace plovengine
