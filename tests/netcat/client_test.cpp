#include <gtest/gtest.h>

#include "netcat.h"
#include "scripted_edge.h"
