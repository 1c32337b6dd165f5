#pragma once

#include "store/db.h"

namespace zelvo::store {

/// Brings the schema to the newest version, one numbered step at a time, each step in
/// its own transaction and recorded in `PRAGMA user_version`.
void migrate(Db& db);

/// The newest schema version this build knows.
int schema_version();

}  // namespace zelvo::store
