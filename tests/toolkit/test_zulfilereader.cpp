#include "toolkit/zulfilereader.h"
#include <gtest/gtest.h>
