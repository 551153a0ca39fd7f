#include "installation/MmioChainer.h"
