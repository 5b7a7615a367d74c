#pragma once
// Game code declares its records with the runtime's KESTRO_RECORD
// (kestro/record.h), with the field types of game/types.h.
#include "game/guest.h"
#include "kestro/record.h"
