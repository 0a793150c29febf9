#include "services/HttpTransport.hpp"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tolvane {

std::unique_ptr<ServicesTransport> makeServicesTransport(const std::string& url, const std::string& caFile) {
    return std::make_unique<HttpTransport>(url, caFile);
}

namespace {

// The system's trusted certificates and, when given, the one file more. Never fewer:
// there is no way to skip the check, only to add what to trust.
X509_STORE* trustedCertificates(const std::string& caFile, std::string& error) {
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    X509_STORE_set_default_paths(store);
    if (!caFile.empty() && X509_STORE_load_file(store, caFile.c_str()) != 1) {
        char why[256];
        ERR_error_string_n(ERR_get_error(), why, sizeof why);
        error = why;
        ERR_clear_error();
    }
    return store;
}

}  // namespace

HttpTransport::HttpTransport(const std::string& url, std::string caFile) : caFile_(std::move(caFile)) {
    // "https://host:port" or "http://host:port"; the program checks the form first.
    std::string rest = url;
    for (const std::string_view scheme : {"https://", "http://"})
        if (rest.compare(0, scheme.size(), scheme) == 0) {
            tls_ = scheme == "https://";
            rest.erase(0, scheme.size());
        }
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    const std::size_t colon = rest.rfind(':');
    host_ = rest.substr(0, colon);
    port_ = colon == std::string::npos ? (tls_ ? 443 : 80) : std::atoi(rest.c_str() + colon + 1);
    if (tls_ && !caFile_.empty()) {
        std::string error;
        X509_STORE_free(trustedCertificates(caFile_, error));
        if (!error.empty())
            std::fprintf(stderr, "tolvane: cannot read the certificates in %s (%s); give a PEM file to --services-ca\n",
                         caFile_.c_str(), error.c_str());
    }
    start();
}

HttpTransport::~HttpTransport() { finish(); }

ServicesTransport::Answer HttpTransport::deliver(const Request& request) {
    thread_local std::unique_ptr<httplib::ClientImpl> http;
    if (!http) {
        if (tls_) {
            auto tls = std::make_unique<httplib::SSLClient>(host_, port_);
            std::string error;
            tls->set_ca_cert_store(trustedCertificates(caFile_, error));  // the client owns it
            tls->enable_server_certificate_verification(true);
            http = std::move(tls);
        } else {
            http = std::make_unique<httplib::ClientImpl>(host_, port_);
        }
        // The server's queue of new connections is short; a connection it could not
        // take yet is tried again by the system within seconds.
        http->set_connection_timeout(5, 0);
        // A score report waits for its run to be played again on the server.
        http->set_read_timeout(20, 0);
        http->set_write_timeout(10, 0);
        // One connection per request: a game's requests come a run or more apart, so a
        // kept one would sit idle at the door most of its life.
        http->set_keep_alive(false);
        // Headers and body go out as separate writes; waiting to merge them would
        // cost a delayed acknowledgement on every request.
        http->set_tcp_nodelay(true);
    }
    httplib::Headers headers;
    if (!request.token.empty()) headers.emplace("Authorization", "Bearer " + request.token);
    httplib::Result r = request.method == "GET" ? http->Get(request.path, headers)
                                                : http->Post(request.path, headers, request.body, "application/json");
    if (!r) {
        if (r.error() == httplib::Error::SSLServerVerification && !toldUntrusted_) {
            toldUntrusted_ = true;
            std::fprintf(stderr,
                         "tolvane: the services server %s:%d showed a certificate this computer does not trust; "
                         "nothing is sent to it. If it is your own server's, give its certificate with "
                         "--services-ca FILE\n",
                         host_.c_str(), port_);
        }
        http.reset();  // a fresh connection next time
        return {};
    }
    return {r->status, r->body};
}

}  // namespace tolvane
