/*
 * Builds ready-to-send requests, leaving the stall limits, the body limit and the extra headers at
 * their defaults for the caller to change.
 */
#include "runtime/io/HttpRequest.h"

namespace rt {

HttpRequest HttpRequest::get(std::string url)
{
    HttpRequest r;
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::postForm(std::string url, std::string encodedForm)
{
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.contentType = "application/x-www-form-urlencoded";
    // The form text must already be encoded; its bytes are copied as they are.
    r.body.assign(encodedForm.begin(), encodedForm.end());
    return r;
}

HttpRequest HttpRequest::postBytes(std::string url, std::vector<std::uint8_t> body, std::string contentType)
{
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.contentType = std::move(contentType);
    r.body = std::move(body);
    return r;
}

}  // namespace rt
