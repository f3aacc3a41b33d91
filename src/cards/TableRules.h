#pragma once
// The table's decisions moved below the engine, to src/rules; this name stays for the callers.
#include "rules/TableRules.h"
