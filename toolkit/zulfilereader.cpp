#include "toolkit/zulfilereader.h"
