#include "toolkit/zultools.h"
#include <gtest/gtest.h>
