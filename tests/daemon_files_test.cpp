#include "daemon_files.h"

#include <gtest/gtest.h>
