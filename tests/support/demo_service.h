#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/catalogue_service_process.h"
#include "support/temp_folder.h"

// The whole file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

// The build's demo catalogue, served by a service of its own over a folder of its
// own: the demo's streams linked in and served on a free port, the documents copied
// with their stream addresses moved to that port. Tests may add documents and
// streams to the folder.
class DemoCatalogueService {
 public:
  DemoCatalogueService();

  const CatalogueServiceProcess& Service() const { return *service_; }
  const TempFolder& Data() const { return data_; }

 private:
  TempFolder data_;
  std::optional<CatalogueServiceProcess> service_;
};
