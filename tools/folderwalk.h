#ifndef PHOTOVIEWER_TOOLS_FOLDERWALK_H
#define PHOTOVIEWER_TOOLS_FOLDERWALK_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

using FileId = std::pair<dev_t, ino_t>;

// The walk of --recursive: the folders listed so far, by device and inode
// (a link to a folder is followed once, and a link loop ends), each with
// the path it was listed under.
using Walked = std::map<FileId, std::string>;

// The folders under `folder` that the walk reaches without a link (hidden
// ones left out, as the walk leaves them), by device and inode, each with
// its path from `folder`: a link to one of them is not followed, so that
// the folder is listed under its own path, which stays when the link goes.
void realFolders(const std::string& folder, const std::string& relative, Walked& real);

// The files of `relative` (a folder under `folder`, "" for itself) in
// byte order of their names, as paths relative to `folder`. Its folders
// are walked where their names sort when `recursive`, else set aside in
// `subfolders`. Walking, hidden files and folders are skipped, as file
// managers hide them, and so are links to folders listed already and to
// folders of `real`, the tree's own (realFolders); each is named on
// standard error.
bool listFiles(const std::string& folder, const std::string& relative, bool recursive,
               std::vector<std::string>& files, std::vector<std::string>& subfolders, bool& partial,
               Walked& walked, const Walked& real);

#endif
