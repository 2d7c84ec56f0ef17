// The army file: the record layout and its encodings, the value lists and their codes, the field
// catalogue, and the transfer of one record between memory and a file. No window toolkit is used
// here.
#pragma once

#include "armyfile.h"
#include "codepage.h"
#include "derive.h"
#include "errors.h"
#include "fieldcatalogue.h"
#include "integers.h"
#include "record.h"
#include "shown.h"
#include "valuelists.h"
