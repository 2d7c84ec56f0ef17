#include "derive.h"

namespace army {

std::string FileStemOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

unsigned SoundMarkerFor(unsigned sounds) {
    return sounds != 0 ? 5 : 0;
}

void DeriveSavedFields(TArmyRecord& rec, std::string_view path) {
    PutNumber(rec, ArmyFields::SoundMarker, SoundMarkerFor(GetNumber(rec, ArmyFields::Sounds)));
    StrToField(rec, ArmyFields::FileStem, FileStemOf(path));
}

}  // namespace army
