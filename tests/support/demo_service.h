#pragma once

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "support/catalogue_service_process.h"
#include "support/temp_folder.h"

// The whole file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

// The build's demo catalogue, served by a service of its own: the documents copied
// into its data folder (the service names its own stream port in them), and a
// streams folder of its own in which the demo's streams are linked (FolderLink,
// which Wine would otherwise empty along with the folder). Tests may add documents
// (Service().Data()) and streams (Streams()).
class DemoCatalogueService {
 public:
  DemoCatalogueService();

  const CatalogueServiceProcess& Service() const { return service_; }
  const TempFolder& Streams() const { return streams_; }

  // A series in the new arrivals, with siteId and corner "99".
  void AddCorner(const std::string& title, const std::string& siteId) const;

  struct Episode {
    std::string title;
    std::string streamUrl;
    std::string broadcastId;
  };
  // The series document of siteId's corner "99".
  void SetEpisodes(const std::string& siteId, const std::vector<Episode>& episodes) const;

 private:
  const TempFolder& LinkDemoStreams();

  TempFolder streams_;
  std::list<FolderLink> links_;  // in streams_, removed before it
  CatalogueServiceProcess service_;
};
