// The update key this build of Novarel trusts: PELARIN_UPDATE_PUBLIC_KEY of the
// build, from the generated updatekey.h; empty when the build set none, and
// then no update verifies. The key belongs to the program, not to the core, so
// a build of Novarel for tests can carry the test key beside the shipped one.
#pragma once

#include "updatekey.h"
#include "updater/core/updatesignature.h"

namespace UpdateSignature {

inline QByteArray TrustedPublicKey() {
  return FromHex(QByteArrayLiteral(PELARIN_UPDATE_PUBLIC_KEY), kPublicKeyBytes);
}

} // namespace UpdateSignature
