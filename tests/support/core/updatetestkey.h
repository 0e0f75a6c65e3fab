// The test signing key of updates, made with `pelarin_publish keygen`. Its
// secret is public knowledge: a shipped build never trusts this key; only a
// build configured for tests (PELARIN_UPDATE_PUBLIC_KEY set to the public
// half) does.
#pragma once

inline const char kUpdateTestPublicKeyHex[] = "c3d7e9cf858c8eada7c2ecab929fdf711a270d0111b3197943791c7e8dbea256";
inline const char kUpdateTestSecretKeyHex[] =
    "56290d59fb57e9195bb5ebed06923cdea4292c0a309c990af67df07b25734ba2"
    "c3d7e9cf858c8eada7c2ecab929fdf711a270d0111b3197943791c7e8dbea256";
