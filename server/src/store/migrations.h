#pragma once

#include "store/db.h"

namespace zelvo::store {

/// The newest schema version this build knows.
int schema_version();

/// Brings the schema to version `up_to` (the newest by default), one numbered step at a
/// time, each step in its own transaction and recorded in `PRAGMA user_version`.
void migrate(Db& db, int up_to = schema_version());

}  // namespace zelvo::store
