#include "e2e/daemon_support.h"
