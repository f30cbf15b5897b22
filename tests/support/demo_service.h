#pragma once

#include <filesystem>
#include <string>

#include "support/catalogue_service_process.h"

// The whole file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

// Fills the data folder of service (started with its streams) with the demo
// catalogue of the build, its stream addresses moved to the service's stream port,
// and the demo's streams linked in.
void ServeDemoCatalogue(const CatalogueServiceProcess& service);
