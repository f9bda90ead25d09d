#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/Serialize.h"
#include "engine/rx/Disposable.h"
#include "engine/rx/Observable.h"
#include "lib/network/NetworkException.h"
#include "lib/network/ResponseDecoder.h"

namespace Zelk::Network {

// A server command: a request body sent to its API path, a decoded response body, and the
// callbacks its outcome goes to. Commands are made with std::make_shared (Play and
// OnRequestAsObservable queue the command itself); one that is not (a command on the stack) is
// never queued: Play calls its error callback at once and a subscription fails, with a
// NetworkException of type Unknown saying so. Main thread only.
class CommandBase : public std::enable_shared_from_this<CommandBase> {
public:
    using SucceededDelegate = std::function<void()>;
    using ErrorDelegate = std::function<void(const NetworkException& exception)>;
    using CriticalDelegate = std::function<void()>;
    using ResourceVersionDelegate = std::function<void(const NetworkException& exception)>;

    // The api block of every request: filled at construction from the manager (action time,
    // platform value, client version).
    class ApiBase {
    public:
        ApiBase();
        virtual ~ApiBase() = default;
        std::string atime;
        int32_t platform = 0;
        std::string cver;
        virtual void Serialize(Engine::Archive& ar);
    };

    class UserBase {
    public:
        virtual ~UserBase() = default;
        // Does nothing in the base.
        virtual void SetRequired() {}
        virtual void Serialize(Engine::Archive&) {}
    };

    class RequestBodyBase {
    public:
        virtual ~RequestBodyBase() = default;
        // A fresh api block of the body's own api class, then the user block's SetRequired.
        void SetRequired();
        virtual ApiBase* Api() = 0;
        // Stores only an object of the body's own api class; false (nothing stored) otherwise.
        virtual bool SetApi(const ApiBase& api) = 0;
        virtual UserBase* User() { return nullptr; }
        virtual bool SetUser(const UserBase&) { return false; }
        virtual void Serialize(Engine::Archive& ar) = 0;

    protected:
        virtual void RenewApi() = 0;
    };

    class ResponseDataBase {
    public:
        virtual ~ResponseDataBase() = default;
        std::string sessionid;
        std::string shared_key;
        std::string uid;
        std::string pwd;
        std::string url_update;
        const std::string& Sessionid() const { return sessionid; }
        const std::string& SharedKey() const { return shared_key; }
        const std::string& Uid() const { return uid; }
        const std::string& Pwd() const { return pwd; }
        const std::string& UrlUpdate() const { return url_update; }
        virtual void Serialize(Engine::Archive& ar);
    };

    class ResponseBodyBase {
    public:
        virtual ~ResponseBodyBase() = default;
        int64_t timestamp = 0;
        std::string message;
        // The data member (never null for the library's bodies).
        virtual ResponseDataBase* Data() = 0;
        virtual void Serialize(Engine::Archive& ar);
    };

    virtual ~CommandBase() = default;

    const SucceededDelegate& SucceededEvent() const { return succeededEvent; }
    const ErrorDelegate& ErrorEvent() const { return errorEvent; }
    const CriticalDelegate& CriticalEvent() const { return criticalEvent; }
    const ResourceVersionDelegate& ResourceVersionEvent() const { return resourceVersionEvent; }

    // The API path ("gate/open").
    virtual std::string ApiName() const { return apiName; }
    // Completes the request body (SetRequired) and returns its JSON text.
    std::string RequestJson();
    // Overwrites the request body's fields from JSON text; false when the text does not fit.
    bool SetRequestJson(std::string_view json);
    RequestBodyBase& Request() { return *request; }
    // Null until a response was decoded.
    const std::shared_ptr<ResponseBodyBase>& ResponseBase() const { return responseBase; }
    // Stores `data` decoded as the command's own response class. Throws NetworkException
    // (FailedParse) when it does not fit.
    virtual void SetResponseBody(IDecodedData& data) = 0;

    // Keeps the callbacks (the critical one does nothing) and queues this command on the next
    // frame. `succeeded` and `error` should be given; the resource-version one may be absent.
    void Play(SucceededDelegate succeeded, ErrorDelegate error,
              ResourceVersionDelegate resourceVersion = nullptr);

    // A cold stream: each subscription takes over the success (emits this command as T, then
    // completes), error (fails with the NetworkException) and critical (completes without a
    // value) callbacks and queues the command on the next frame. Disposing completes the observer.
    template <typename T>
    Engine::Rx::Observable<std::shared_ptr<T>> OnRequestAsObservable();

protected:
    CommandBase() = default;
    void SetApiName(std::string name) { apiName = std::move(name); }
    void SetRequest(std::unique_ptr<RequestBodyBase> body) { request = std::move(body); }
    void SetResponseBase(std::shared_ptr<ResponseBodyBase> body) { responseBase = std::move(body); }
    void SetSucceededEvent(SucceededDelegate d) { succeededEvent = std::move(d); }
    void SetErrorEvent(ErrorDelegate d) { errorEvent = std::move(d); }
    void SetCriticalEvent(CriticalDelegate d) { criticalEvent = std::move(d); }
    void SetResourceVersionEvent(ResourceVersionDelegate d) { resourceVersionEvent = std::move(d); }

private:
    // NetworkManager::Request on the next frame's initialization pass.
    void QueueOnNextFrame();
    // Why a command not owned by a shared pointer is not queued (logged in the network log).
    NetworkException NotSharedError() const;

    SucceededDelegate succeededEvent;
    ErrorDelegate errorEvent;
    CriticalDelegate criticalEvent;
    ResourceVersionDelegate resourceVersionEvent;
    std::string apiName;
    std::unique_ptr<RequestBodyBase> request;
    std::shared_ptr<ResponseBodyBase> responseBase;
};

// The same as a free function on any command.
class CommandBaseExtensions {
public:
    template <typename T>
    static Engine::Rx::Observable<std::shared_ptr<T>> OnRequestAsObservable(
        const std::shared_ptr<T>& command) {
        return command->template OnRequestAsObservable<T>();
    }
};

template <typename T>
Engine::Rx::Observable<std::shared_ptr<T>> CommandBase::OnRequestAsObservable() {
    std::weak_ptr<CommandBase> weak = weak_from_this();
    if (weak.expired()) {
        const NetworkException e = NotSharedError();
        Engine::Log::Errorf("NetworkManager: {}", e.Message());
        return Engine::Rx::Observable<std::shared_ptr<T>>(
            [e](const Engine::Rx::ObserverPtr<std::shared_ptr<T>>& observer) -> Engine::Rx::DisposablePtr {
                observer->OnError(std::make_exception_ptr(e));
                return Engine::Rx::Disposable::Empty;
            });
    }
    return Engine::Rx::Observable<std::shared_ptr<T>>(
        [weak](const Engine::Rx::ObserverPtr<std::shared_ptr<T>>& observer) -> Engine::Rx::DisposablePtr {
            std::shared_ptr<CommandBase> self = weak.lock();
            if (!self) {
                observer->OnCompleted();
                return Engine::Rx::Disposable::Empty;
            }
            self->SetSucceededEvent([weak, observer] {
                if (auto cmd = std::dynamic_pointer_cast<T>(weak.lock())) observer->OnNext(cmd);
                observer->OnCompleted();
            });
            self->SetErrorEvent(
                [observer](const NetworkException& e) { observer->OnError(std::make_exception_ptr(e)); });
            self->SetCriticalEvent([observer] { observer->OnCompleted(); });
            self->QueueOnNextFrame();
            return Engine::Rx::Disposable::Create([observer] { observer->OnCompleted(); });
        });
}

// The shape every session command shares: an api block of class ApiT (made fresh at each
// execution) and a user block of class UserT, in that order.
template <typename ApiT, typename UserT>
class RequestBodyOf : public CommandBase::RequestBodyBase {
public:
    using ApiData = ApiT;
    using UserData = UserT;
    RequestBodyOf() = default;
    explicit RequestBodyOf(UserT ready) : user(std::move(ready)) {}

    std::optional<ApiT> api;
    UserT user;

    CommandBase::ApiBase* Api() override { return api ? &*api : nullptr; }
    bool SetApi(const CommandBase::ApiBase& value) override {
        const auto* own = dynamic_cast<const ApiT*>(&value);
        if (!own) return false;
        api = *own;
        return true;
    }
    CommandBase::UserBase* User() override { return &user; }
    bool SetUser(const CommandBase::UserBase& value) override {
        const auto* own = dynamic_cast<const UserT*>(&value);
        if (!own) return false;
        user = *own;
        return true;
    }
    void Serialize(Engine::Archive& ar) override {
        if (ar.IsReading() && !api && ar.Node().contains("api")) api.emplace();
        if (api) ar.Field("api", *api);
        ar.Field("user", user);
    }

protected:
    void RenewApi() override { api.emplace(); }
};

template <typename DataT>
class ResponseBodyOf : public CommandBase::ResponseBodyBase {
public:
    using BasicData = DataT;
    DataT data;
    CommandBase::ResponseDataBase* Data() override { return &data; }
    void Serialize(Engine::Archive& ar) override {
        ResponseBodyBase::Serialize(ar);
        ar.Field("data", data);
    }
};

// A command of fixed request and response classes on one API path.
template <typename RequestT, typename ResponseT>
class CommandOf : public CommandBase {
public:
    using RequestBody = RequestT;
    using ResponseBody = ResponseT;

    void SetResponseBody(IDecodedData& data) override { SetResponseBase(data.Get<ResponseT>()); }
    // The response when it is of this command's class, else null.
    std::shared_ptr<ResponseT> Response() const {
        return std::dynamic_pointer_cast<ResponseT>(ResponseBase());
    }
    // Its data, or null.
    typename ResponseT::BasicData* ResponseData() const {
        auto r = Response();
        return r ? dynamic_cast<typename ResponseT::BasicData*>(r->Data()) : nullptr;
    }
    RequestT& Body() { return static_cast<RequestT&>(Request()); }

protected:
    explicit CommandOf(std::string apiPath, std::unique_ptr<RequestT> body = std::make_unique<RequestT>()) {
        SetApiName(std::move(apiPath));
        SetRequest(std::move(body));
    }
};

}  // namespace Zelk::Network
