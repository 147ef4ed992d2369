// A fresh private (0700) folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <string>

namespace proc {

class PrivateDir {
public:
    PrivateDir() {
        char tmpl[] = "/tmp/sorvane-proc-XXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
    }
    ~PrivateDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace proc
