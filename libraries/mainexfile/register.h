// Installs the MainEXFile library's dispatcher for binding.
#pragma once

namespace mainexfilelib {

bool RegisterMainEXFileLibrary();

}  // namespace mainexfilelib
