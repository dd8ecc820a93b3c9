// Precompiled for every test program: GoogleTest and the headers of the libraries' own
// precompiled set.
#pragma once

#include "platform/pch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
