// The fields as quorvel-arm's commands read and change them: the army library's field catalogue,
// listed in file order.
#pragma once

#include <vector>

#include "fieldcatalogue.h"

namespace cli {

using army::EditField;
using army::FindEditField;
using army::NoSuchField;
using army::ShownValue;
using army::ValueKind;

// The fields as quorvel-arm prints, exports and completes them: in file order.
inline const std::vector<EditField>& EditFields() {
    return army::EditFieldsInFileOrder();
}

}  // namespace cli
