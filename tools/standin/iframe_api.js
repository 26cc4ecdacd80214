// Offline stand-in for the embedded video player's script API: the same YT.Player surface,
// playing each video's sound (a quiet generated tone, fetched whole from the server's
// "/videoplayback/<id>" as a video host serves media) in an audio element. The server fills in
// each known video's length; any other well-formed id plays for DEFAULT_DURATION seconds.
(function () {
  'use strict';
  if (window.YT && window.YT.Player) return;

  var DURATIONS = /*VIDEO_DURATIONS*/{};
  // The server's player fault switch: null, or {kind: 'hang' | 'throw', afterMs}. Once a video
  // has played for afterMs, 'hang' spins the page's script for good (the renderer stops
  // answering) and 'throw' breaks the player: it falls silent and every call throws.
  var PAGE_FAULT = /*PAGE_FAULT*/null;
  var DEFAULT_DURATION = /*DEFAULT_DURATION*/30;
  var START_DELAY_MS = 150;     // time spent "buffering" after a load
  var ID_FORM = /^[A-Za-z0-9_-]{11}$/;
  var State = { UNSTARTED: -1, ENDED: 0, PLAYING: 1, PAUSED: 2, BUFFERING: 3, CUED: 5 };
  // The media comes from the server that served this script.
  var MEDIA_BASE = (function () {
    var src = document.currentScript && document.currentScript.src;
    return src ? src.replace(/\/iframe_api(\?.*)?$/, '') : '';
  })();

  // Playback time follows the wall clock, not the audio device, so it advances the same
  // on machines without sound; the audio element follows it.
  function now() {
    return (window.performance && performance.now) ? performance.now() : Date.now();
  }

  function Player(element, options) {
    options = options || {};
    this._events = options.events || {};
    this._element = typeof element === 'string' ? document.getElementById(element) : element;
    this._videoId = null;
    this._state = State.UNSTARTED;
    this._duration = 0;
    this._position = 0;      // seconds, while not playing
    this._startedAt = 0;     // now() when playback last started
    this._startOffset = 0;   // the position at that moment
    this._volume = 100;
    this._muted = false;
    this._generation = 0;    // bumped by every load, so a stale start does nothing
    this._endTimer = null;
    this._audio = null;
    this._broken = false;
    this._faultArmed = false;
    var self = this;
    setTimeout(function () { self._fire('onReady'); }, 50);
  }

  Player.prototype._fire = function (name, data) {
    var handler = this._events[name];
    if (typeof handler !== 'function') return;
    try {
      handler({ target: this, data: data });
    } catch (e) {
      if (window.console) console.error(e);
    }
  };

  Player.prototype._setState = function (state) {
    if (this._state === state) return;
    this._state = state;
    this._fire('onStateChange', state);
  };

  Player.prototype._applyVolume = function () {
    if (this._audio) this._audio.volume = this._muted ? 0 : this._volume / 100;
  };

  // The element for this video's sound, fetched whole as soon as the video is taken.
  Player.prototype._loadSound = function () {
    if (!this._audio) {
      this._audio = new Audio();
      this._audio.preload = 'auto';
    }
    this._audio.src = MEDIA_BASE + '/videoplayback/' + encodeURIComponent(this._videoId);
    this._applyVolume();
  };

  Player.prototype._startSound = function () {
    if (!this._audio) return;
    try {
      this._audio.currentTime = this._startOffset;
      var started = this._audio.play();
      if (started && started.catch) started.catch(function () { /* stays silent; the clock still runs */ });
    } catch (e) { /* likewise */ }
  };

  Player.prototype._stopSound = function () {
    if (this._audio) this._audio.pause();
  };

  Player.prototype._clearEndTimer = function () {
    if (this._endTimer !== null) {
      clearTimeout(this._endTimer);
      this._endTimer = null;
    }
  };

  // Stops sound and timers, keeping the position reached.
  Player.prototype._halt = function () {
    if (this._state === State.PLAYING) this._position = this.getCurrentTime();
    this._clearEndTimer();
    this._stopSound();
  };

  Player.prototype._armFault = function () {
    if (!PAGE_FAULT || this._faultArmed) return;
    this._faultArmed = true;
    var self = this;
    setTimeout(function () {
      if (PAGE_FAULT.kind === 'hang') {
        for (;;) { /* never returns */ }
      }
      self._clearEndTimer();
      self._stopSound();
      self._broken = true;
      throw new Error('stand-in player fault: the player broke while playing');
    }, PAGE_FAULT.afterMs);
  };

  // Every call on a broken player throws, as a player whose script failed would.
  function guarded(method) {
    return function () {
      if (this._broken) throw new Error('stand-in player fault: the player is broken');
      return method.apply(this, arguments);
    };
  }

  Player.prototype._play = function () {
    var self = this;
    this._armFault();
    this._clearEndTimer();
    if (this._position >= this._duration) {
      this._end();
      return;
    }
    this._startOffset = this._position;
    this._startedAt = now();
    this._startSound();
    this._setState(State.PLAYING);
    this._endTimer = setTimeout(function () {
      self._endTimer = null;
      self._end();
    }, (this._duration - this._position) * 1000);
  };

  Player.prototype._end = function () {
    this._clearEndTimer();
    this._stopSound();
    this._position = this._duration;
    this._setState(State.ENDED);
  };

  // Both call forms of the real player: (id, startSeconds) or ({videoId, startSeconds}).
  function videoArgs(idOrOptions, startSeconds) {
    if (idOrOptions && typeof idOrOptions === 'object')
      return { id: idOrOptions.videoId, start: idOrOptions.startSeconds };
    return { id: idOrOptions, start: startSeconds };
  }

  // What loading and cueing share: the old video stops, and the new one is taken at its start
  // position. Returns the load's generation, or -1 for a malformed id, for which (as the real
  // player does) error 2, invalid parameter, follows.
  Player.prototype._take = function (idOrOptions, startSeconds) {
    var args = videoArgs(idOrOptions, startSeconds);
    this._halt();
    var generation = ++this._generation;
    var self = this;
    this._videoId = String(args.id);
    this._position = 0;
    if (!ID_FORM.test(this._videoId)) {
      this._duration = 0;
      setTimeout(function () { if (generation === self._generation) self._fire('onError', 2); }, 0);
      return -1;
    }
    this._duration = Object.prototype.hasOwnProperty.call(DURATIONS, this._videoId)
      ? DURATIONS[this._videoId] : DEFAULT_DURATION;
    this._position = Math.max(0, Math.min(Number(args.start) || 0, this._duration));
    this._loadSound();
    return generation;
  };

  Player.prototype.loadVideoById = function (idOrOptions, startSeconds) {
    var generation = this._take(idOrOptions, startSeconds);
    if (generation < 0) return;
    var self = this;
    this._setState(State.UNSTARTED);
    this._setState(State.BUFFERING);
    setTimeout(function () {
      if (generation === self._generation && self._state === State.BUFFERING) self._play();
    }, START_DELAY_MS);
  };

  // Without autoplay: the video waits at its start for playVideo.
  Player.prototype.cueVideoById = function (idOrOptions, startSeconds) {
    if (this._take(idOrOptions, startSeconds) < 0) return;
    this._setState(State.CUED);
  };

  Player.prototype.playVideo = function () {
    if (this._duration <= 0) return;
    if (this._state === State.PLAYING || this._state === State.BUFFERING) return;
    if (this._position >= this._duration) this._position = 0;
    this._play();
  };

  Player.prototype.pauseVideo = function () {
    if (this._state !== State.PLAYING && this._state !== State.BUFFERING) return;
    this._halt();
    this._setState(State.PAUSED);
  };

  Player.prototype.stopVideo = function () {
    if (this._duration <= 0) return;
    this._halt();
    ++this._generation;
    this._position = 0;
    this._setState(State.CUED);
  };

  // As the real player: a paused video stays paused; from any other state it plays on.
  Player.prototype.seekTo = function (seconds, allowSeekAhead) {
    if (this._duration <= 0) return;
    var target = Math.max(0, Math.min(Number(seconds) || 0, this._duration));
    if (this._state === State.PLAYING) {
      this._halt();
      this._position = target;
      this._play();
    } else if (this._state === State.PAUSED || this._state === State.BUFFERING) {
      this._position = target;
    } else {
      this._position = target;
      this._play();
    }
  };

  Player.prototype.setVolume = function (volume) {
    var v = Number(volume);
    this._volume = isNaN(v) ? this._volume : Math.max(0, Math.min(100, v));
    this._applyVolume();
  };
  Player.prototype.getVolume = function () { return this._volume; };
  Player.prototype.mute = function () { this._muted = true; this._applyVolume(); };
  Player.prototype.unMute = function () { this._muted = false; this._applyVolume(); };
  Player.prototype.isMuted = function () { return this._muted; };

  Player.prototype.getCurrentTime = function () {
    if (this._state !== State.PLAYING) return this._position;
    return Math.min(this._duration, this._startOffset + (now() - this._startedAt) / 1000);
  };
  Player.prototype.getDuration = function () { return this._duration; };
  Player.prototype.getPlayerState = function () { return this._state; };
  Player.prototype.getVideoData = function () { return { video_id: this._videoId || '' }; };

  ['loadVideoById', 'cueVideoById', 'playVideo', 'pauseVideo', 'stopVideo', 'seekTo', 'setVolume',
   'getCurrentTime', 'getDuration', 'getPlayerState'].forEach(function (name) {
    Player.prototype[name] = guarded(Player.prototype[name]);
  });

  Player.prototype.destroy = function () {
    this._halt();
    if (this._audio) this._audio.removeAttribute('src');
    ++this._generation;
    this._events = {};
  };

  window.YT = {
    Player: Player,
    PlayerState: State,
    loaded: 1,
    ready: function (callback) { setTimeout(callback, 0); }
  };

  setTimeout(function () {
    if (typeof window.onYouTubeIframeAPIReady === 'function') window.onYouTubeIframeAPIReady();
  }, 0);
})();
