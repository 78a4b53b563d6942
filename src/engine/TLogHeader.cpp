#include "engine/TLogHeader.h"
