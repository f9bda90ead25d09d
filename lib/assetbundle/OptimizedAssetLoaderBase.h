#pragma once
#include <string>
#include <vector>

#include "engine/bundle/BundleDownload.h"
#include "lib/assetbundle/AssetLoaderBase.h"

namespace Zelk::AssetBundle {

// A loader core that also loads several assets of one bundle in one go (every bundle back end).
// The bundle back ends share its loads: each is queued until the manifest is there, with the bundle
// name in lower case (or, where the back end keeps names as given, only the multi-asset load's).
class OptimizedAssetLoaderBase : public AssetLoaderBase {
    ENGINE_TYPE(OptimizedAssetLoaderBase, AssetLoaderBase, "Zelk.AssetBundle.OptimizedAssetLoaderBase")

public:
    using AssetLoaderBase::Load;
    // The named assets of the bundle, in order, null where one is missing; an error (Null) when
    // none of them is there.
    virtual void Load(const std::string& assetBundleName, const std::vector<std::string>& assetNames,
                      bool isAutoUnload, const AssetType& type, AssetsCompletedDelegate completedEvent,
                      ErrorDelegate errorEvent, RetryHandlingDelegate retryHandlingEvent) = 0;

    void Load(const std::string& assetBundleName, const std::string& assetName, bool isAutoUnload,
              const AssetType& type, AssetCompletedDelegate completedEvent, ErrorDelegate errorEvent,
              RetryHandlingDelegate retry) override;
    // The asset name is the part after the last "/", taken before the name is lower-cased.
    void Load(const std::string& assetBundleName, bool isAutoUnload, const AssetType& type,
              AssetCompletedDelegate completedEvent, ErrorDelegate errorEvent,
              RetryHandlingDelegate retry) override;
    void LoadScene(const std::string& assetBundleName, const std::string& sceneName,
                   Engine::LoadSceneMode sceneMode, SceneCompletedDelegate completedEvent,
                   ErrorDelegate errorEvent) override;

protected:
    // `lowerCaseNames` false: the single-asset and scene loads pass the bundle name on as given.
    explicit OptimizedAssetLoaderBase(bool lowerCaseNames = true) : lowerCaseNames(lowerCaseNames) {}
    // The multi-asset load of every bundle back end (names always lower-cased).
    void LoadAll(const std::string& assetBundleName, const std::vector<std::string>& assetNames,
                 bool isAutoUnload, const AssetType& type, AssetsCompletedDelegate completedEvent,
                 ErrorDelegate errorEvent, RetryHandlingDelegate retry);
    // What the bundle back ends' loads do: queue LoadFile, LoadFiles or LoadSceneFile until the
    // manifest is there (each back end passes the bundle name in its own case rule). A request
    // dropped by Release hears the reason through its error callback.
    void DeferLoadFile(std::string assetBundleName, std::string assetName, bool isAutoUnload,
                       const AssetType& type, AssetCompletedDelegate completedEvent, ErrorDelegate errorEvent,
                       RetryHandlingDelegate retry);
    void DeferLoadFiles(std::string assetBundleName, std::vector<std::string> assetNames, bool isAutoUnload,
                        const AssetType& type, AssetsCompletedDelegate completedEvent,
                        ErrorDelegate errorEvent, RetryHandlingDelegate retry);
    void DeferLoadSceneFile(std::string assetBundleName, std::string sceneName,
                            Engine::LoadSceneMode sceneMode, SceneCompletedDelegate completedEvent,
                            ErrorDelegate errorEvent);
    // The part of a bundle name after its last "/" (the whole name without one), case kept.
    static std::string AssetNameOf(const std::string& assetBundleName);

    // How a finished or stalled bundle transfer turns out: None for the bundle, else the error.
    using BundleJudge = std::function<ErrorType(Engine::BundleDownload& download, bool stalled)>;
    // Fetches the record's file (base URL + lower-case name + extension) checked against the
    // manifest's size and hash, through the bundle cache when `useCache`. A name the manifest does
    // not list is Null without a transfer: there is nothing to check its bytes against.
    void FetchBundle(const RecordPtr& record, bool useCache, BundleJudge judge,
                     BundleCompletedDelegate completedEvent, ErrorDelegate errorEvent);
    // The engine's manifest bundle at `url`, unchecked and uncached.
    void FetchManifestBundle(const std::string& url, BundleJudge judge,
                             BundleCompletedDelegate completedEvent, ErrorDelegate errorEvent);
    // The custom manifest at `url`: `transferFailure` for a failed transfer or an HTTP error,
    // Timeout for a stall, Null for bytes that are no manifest.
    void FetchCustomManifest(const std::string& url, ErrorType transferFailure,
                             ManifestCompletedDelegate completedEvent, ErrorDelegate errorEvent);
    // NotConnected while the device reports no internet, else NotFound.
    static ErrorType NetworkFailure();
    // "{url}?t=yyyyMMddHHmmss" in local time, so that no cache on the way serves an old manifest.
    static std::string StampedUrl(const std::string& url);

private:
    std::string NameFor(const std::string& assetBundleName) const;
    bool lowerCaseNames;
    void LoadFiles(const std::string& assetBundleName, const std::vector<std::string>& assetNames,
                   bool isAutoUnload, const AssetType& type, AssetsCompletedDelegate completedEvent,
                   ErrorDelegate errorEvent, RetryHandlingDelegate retryHandlingEvent);
};

// What the three bundle back ends share around their own transfers: the single instance, the
// multi-asset load, and the release that forgets the instance and destroys its object.
template <typename Derived>
class BundleBackEnd : public OptimizedAssetLoaderBase {
public:
    static Derived* CreateInstance() { return LoaderInstance<Derived>::Create(); }
    // The live instance, or null (never makes one).
    static Derived* Instance() { return LoaderInstance<Derived>::Get(); }

    using OptimizedAssetLoaderBase::Load;
    using OptimizedAssetLoaderBase::Release;
    void Load(const std::string& assetBundleName, const std::vector<std::string>& assetNames,
              bool isAutoUnload, const AssetType& type, AssetsCompletedDelegate completedEvent,
              ErrorDelegate errorEvent, RetryHandlingDelegate retry) override {
        LoadAll(assetBundleName, assetNames, isAutoUnload, type, std::move(completedEvent),
                std::move(errorEvent), std::move(retry));
    }
    void Release(const AssetBundleException& cause) override { ReleaseInstance<Derived>(cause); }

protected:
    using OptimizedAssetLoaderBase::OptimizedAssetLoaderBase;
};

}  // namespace Zelk::AssetBundle
