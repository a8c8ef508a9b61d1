// The remote: browses the libraries, plays and queues, shows what plays and
// drives the player, the volume and the navigation keys, all over JSON-RPC.
// Text from the library goes into the page only as text, never as markup.
"use strict";

(function () {
  var PageSize = 25;
  var PollMs = 1000;
  var LostPollMs = 2000;
  // With the program's notifications heard, nothing is asked while nothing
  // plays but this look, which finds a changed password; each look wakes
  // the program, so it is rare.
  var IdleCheckMs = 30000;
  var ListRefreshMs = 60000;
  // A door that refuses (another port, or closed to other machines) is
  // tried again less and less often.
  var SocketRetryMs = 30000;
  var SocketRetryMaxMs = 600000;
  // The program's JSON-RPC door for notifications (its default port).
  var SocketPort = 9090;
  var BackNoticeMs = 5000;
  var ThumbWidth = 160;
  var LargeWidth = 600;

  function $(id) {
    return document.getElementById(id);
  }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className)
      node.className = className;
    if (text !== undefined && text !== null)
      node.textContent = String(text);
    return node;
  }

  function icon(name) {
    var svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
    var use = document.createElementNS("http://www.w3.org/2000/svg", "use");
    use.setAttribute("href", "#i-" + name);
    svg.appendChild(use);
    return svg;
  }

  function setIcon(button, name) {
    button.querySelector("use").setAttribute("href", "#i-" + name);
  }

  function joined(value) {
    return Array.isArray(value) ? value.join(", ") : value || "";
  }

  function clock(time) {
    if (!time)
      return "0:00";
    var minutes = String(time.minutes || 0);
    var seconds = String(time.seconds || 0).padStart(2, "0");
    if (time.hours)
      return time.hours + ":" + minutes.padStart(2, "0") + ":" + seconds;
    return minutes + ":" + seconds;
  }

  // ---- The connection and its notices ----------------------------------

  var connection = "ok"; // "ok", "lost" or "denied"
  var noticeTimer = 0;

  function notice(text, kind, withReload) {
    clearTimeout(noticeTimer);
    var box = $("notice");
    $("notice-text").textContent = text;
    box.className = kind;
    $("notice-reload").hidden = !withReload;
    box.hidden = false;
  }

  function clearNotice() {
    $("notice").hidden = true;
  }

  function passingNotice(text, kind) {
    notice(text, kind, false);
    noticeTimer = setTimeout(clearNotice, BackNoticeMs);
  }

  // Every answer from the server passes here: it ends a lost connection.
  function answered() {
    if (connection !== "lost")
      return;
    connection = "ok";
    passingNotice("Connected to the media center again.", "back");
    reloadShownList();
  }

  // Every failure passes here; the notice says what went wrong in words a
  // household understands.
  function failed(error, what) {
    if (connection === "denied")
      return;
    if (error && error.kind === "auth") {
      connection = "denied";
      notice("Wrong user name or password. Reload the page to sign in again.", "denied", true);
      return;
    }
    if (error && error.kind === "network") {
      if (connection !== "lost") {
        connection = "lost";
        notice("Lost the connection to the media center. Trying again\u2026", "lost", false);
      }
      return;
    }
    answered();
    var reason = error && error.message ? error.message : "unknown error";
    passingNotice((what ? what + ": " : "") + "the media center said \u201c" + reason + "\u201d.",
                  "refused");
  }

  async function act(method, params, what) {
    if (connection === "denied")
      return undefined;
    try {
      var result = await Rpc.call(method, params, 30000);
      answered();
      return result;
    } catch (e) {
      failed(e, what);
      return undefined;
    }
  }

  $("notice-reload").addEventListener("click", function () {
    location.reload();
  });

  // ---- Artwork -----------------------------------------------------------

  // The server names artwork as image:// addresses, served under /image/;
  // a plain path goes the same way.
  function artUrl(image, width) {
    if (!image)
      return "";
    var address = image.indexOf("image://") === 0 ? image
                                                 : "image://" + encodeURIComponent(image) + "/";
    return "/image/" + encodeURIComponent(address) + (width ? "?width=" + width : "");
  }

  // A frame of the film ("image://video@...") counts as any picture: the
  // server cuts it once and keeps it.
  function bestArt(item) {
    var art = item.art || {};
    var candidates = [art.poster, art.thumb, art["tvshow.poster"], art["album.thumb"],
                      item.thumbnail];
    return candidates.find(function (image) {
      return !!image;
    }) || "";
  }

  // A picture, or the title's first letter where there is none or the
  // server refuses it: never a broken-image box.
  function fillArt(box, image, title, width) {
    box.replaceChildren();
    box.classList.remove("none");
    var letter = (title || "?").trim().charAt(0).toUpperCase() || "?";
    function placeholder() {
      box.replaceChildren(element("span", "letter", letter));
      box.classList.add("none");
    }
    var url = artUrl(image, width);
    if (!url) {
      placeholder();
      return;
    }
    var img = element("img");
    img.alt = "";
    img.decoding = "async";
    img.addEventListener("error", placeholder);
    img.src = url;
    box.appendChild(img);
  }

  // ---- Library levels ----------------------------------------------------

  var SongFields = ["title", "artist", "album", "duration", "track", "thumbnail"];

  function seconds(total) {
    total = Math.floor(total || 0);
    return clock({ hours: Math.floor(total / 3600), minutes: Math.floor(total / 60) % 60,
                   seconds: total % 60 });
  }

  // Watched, or where it stopped.
  function watchMark(item) {
    if (item.resume && item.resume.position > 0)
      return "Resume at " + seconds(item.resume.position);
    return item.playcount > 0 ? "Watched" : "";
  }

  function moviesLevel() {
    return {
      title: "Movies",
      method: "VideoLibrary.GetMovies",
      params: { properties: ["title", "year", "art", "thumbnail", "playcount", "resume"],
                sort: { method: "title", ignorearticle: true } },
      key: "movies",
      row: function (m) {
        return { title: m.title || m.label, detail: m.year ? String(m.year) : "", art: bestArt(m),
                 mark: watchMark(m), play: { movieid: m.movieid }, queue: 1 };
      }
    };
  }

  var EpisodeFields = ["title", "showtitle", "season", "episode", "art", "thumbnail", "playcount",
                       "resume"];

  function episodeRow(e, withShow) {
    var detail = "Season " + e.season + ", episode " + e.episode;
    if (withShow && e.showtitle)
      detail = e.showtitle + ", season " + e.season + ", episode " + e.episode;
    return { title: e.title || e.label, detail: detail, art: bestArt(e), mark: watchMark(e),
             play: { episodeid: e.episodeid }, queue: 1 };
  }

  function episodesLevel(show, season) {
    return {
      title: (show.title || show.label) + ", season " + season.season,
      method: "VideoLibrary.GetEpisodes",
      params: { tvshowid: show.tvshowid, season: season.season, properties: EpisodeFields,
                sort: { method: "episode" } },
      key: "episodes",
      row: function (e) { return episodeRow(e, false); }
    };
  }

  function allWatched(item) {
    return item.episode > 0 && item.watchedepisodes >= item.episode;
  }

  function seasonsLevel(show, art) {
    return {
      title: show.title || show.label,
      method: "VideoLibrary.GetSeasons",
      params: { tvshowid: show.tvshowid,
                properties: ["season", "episode", "watchedepisodes", "art", "thumbnail"],
                sort: { method: "season" } },
      key: "seasons",
      row: function (s) {
        return { title: s.label || "Season " + s.season,
                 detail: s.episode === 1 ? "1 episode" : s.episode + " episodes",
                 art: bestArt(s) || art, mark: allWatched(s) ? "Watched" : "",
                 open: function () { return episodesLevel(show, s); } };
      }
    };
  }

  // A show without a picture of its own shows its first episode's (a frame
  // of it where the episode has none either).
  async function withFirstEpisodeArt(shows) {
    var bare = shows.filter(function (s) { return !bestArt(s); });
    if (bare.length === 0)
      return;
    var answers = await Rpc.batch(bare.map(function (s) {
      return ["VideoLibrary.GetEpisodes", { tvshowid: s.tvshowid, properties: ["art", "thumbnail"],
                                            sort: { method: "episode" },
                                            limits: { start: 0, end: 1 } }];
    }), 15000);
    answers.forEach(function (answer, i) {
      var first = answer && !(answer instanceof Rpc.RpcError) && answer.episodes &&
                  answer.episodes[0];
      if (first)
        bare[i].episodeArt = bestArt(first);
    });
  }

  function showsLevel() {
    return {
      title: "TV shows",
      method: "VideoLibrary.GetTVShows",
      params: { properties: ["title", "year", "art", "thumbnail", "episode", "watchedepisodes"],
                sort: { method: "title", ignorearticle: true } },
      key: "tvshows",
      complete: withFirstEpisodeArt,
      row: function (s) {
        var art = bestArt(s) || s.episodeArt || "";
        return { title: s.title || s.label, detail: s.year ? String(s.year) : "", art: art,
                 mark: allWatched(s) ? "Watched" : "",
                 open: function () { return seasonsLevel(s, art); } };
      }
    };
  }

  function songsLevel(album) {
    var params = { properties: SongFields, sort: { method: "title", ignorearticle: true } };
    if (album) {
      params.filter = { albumid: album.albumid };
      params.sort = { method: "track" };
    }
    return {
      title: album ? album.title || album.label : "Songs",
      method: "AudioLibrary.GetSongs",
      params: params,
      key: "songs",
      row: function (s) {
        var detail = album ? (s.track ? s.track + ". " : "") + joined(s.artist)
                           : [joined(s.artist), s.album].filter(Boolean).join(" \u2013 ");
        return { title: s.title || s.label, detail: detail, art: s.thumbnail,
                 play: { songid: s.songid }, queue: 0 };
      }
    };
  }

  // All albums, or those of an artist or of a genre.
  function albumsLevel(artist, genre) {
    var params = { properties: ["title", "artist", "year", "thumbnail"],
                   sort: { method: "title", ignorearticle: true } };
    if (artist)
      params.filter = { artistid: artist.artistid };
    else if (genre)
      params.filter = { genreid: genre.genreid };
    return {
      title: artist ? artist.artist || artist.label : genre ? genre.title || genre.label : "Albums",
      method: "AudioLibrary.GetAlbums",
      params: params,
      key: "albums",
      row: function (a) {
        var detail = [joined(a.artist), a.year ? String(a.year) : ""].filter(Boolean).join(", ");
        return { title: a.title || a.label, detail: detail, art: a.thumbnail,
                 open: function () { return songsLevel(a); },
                 play: { albumid: a.albumid }, queue: 0 };
      }
    };
  }

  function artistsLevel() {
    return {
      title: "Artists",
      method: "AudioLibrary.GetArtists",
      params: { properties: ["thumbnail"], sort: { method: "label", ignorearticle: true } },
      key: "artists",
      row: function (a) {
        return { title: a.artist || a.label, detail: "", art: a.thumbnail,
                 open: function () { return albumsLevel(a); },
                 play: { artistid: a.artistid }, queue: 0 };
      }
    };
  }

  function genresLevel() {
    return {
      title: "Genres",
      method: "AudioLibrary.GetGenres",
      params: { properties: ["title", "thumbnail"], sort: { method: "label" } },
      key: "genres",
      row: function (g) {
        return { title: g.title || g.label, detail: "", art: g.thumbnail,
                 open: function () { return albumsLevel(null, g); },
                 play: { genreid: g.genreid }, queue: 0 };
      }
    };
  }

  // The kinds a search looks through, each by its own name field.
  function searchLevel(text) {
    var episodes = { method: "VideoLibrary.GetEpisodes", key: "episodes",
                     params: { properties: EpisodeFields, sort: { method: "title" } },
                     row: function (e) { return episodeRow(e, true); } };
    var kinds = [
      { heading: "Films", level: moviesLevel(), field: "title" },
      { heading: "TV shows", level: showsLevel(), field: "title" },
      { heading: "Episodes", level: episodes, field: "title" },
      { heading: "Artists", level: artistsLevel(), field: "artist" },
      { heading: "Albums", level: albumsLevel(null), field: "album" },
      { heading: "Songs", level: songsLevel(null), field: "title" }
    ];
    return {
      title: "Found for \u201c" + text + "\u201d",
      unpaged: true,
      emptyText: "No film, show, episode, artist, album or song has \u201c" + text +
                 "\u201d in its name.",
      fetch: async function () {
        var answers = await Rpc.batch(kinds.map(function (kind) {
          return [kind.level.method, Object.assign({}, kind.level.params, {
            filter: { field: kind.field, operator: "contains", value: text },
            limits: { start: 0, end: PageSize }
          })];
        }), 15000);
        var items = [];
        answers.forEach(function (answer, k) {
          if (answer instanceof Rpc.RpcError)
            throw answer;
          var found = (answer && answer[kinds[k].level.key]) || [];
          var total = answer && answer.limits ? answer.limits.total : found.length;
          found.forEach(function (item, i) {
            items.push({ kind: k, item: item, first: i === 0, total: total });
          });
        });
        await Promise.all(kinds.map(function (kind, k) {
          return kind.level.complete ? kind.level.complete(items.filter(function (entry) {
            return entry.kind === k;
          }).map(function (entry) { return entry.item; })) : null;
        }));
        return { items: items, total: items.length };
      },
      row: function (entry) {
        var kind = kinds[entry.kind];
        var row = kind.level.row(entry.item);
        if (entry.first)
          row.section = entry.total > PageSize
                            ? kind.heading + " (the first " + PageSize + " of " + entry.total + ")"
                            : kind.heading;
        return row;
      }
    };
  }

  // The guide's times are the server's UTC, shown in the phone's own time.
  function guideTime(text) {
    var date = new Date(String(text || "").replace(" ", "T") + "Z");
    return isNaN(date.getTime()) ? null : date;
  }

  function airTimes(broadcast) {
    var start = guideTime(broadcast.starttime);
    var end = guideTime(broadcast.endtime);
    if (!start || !end)
      return "";
    var hours = { hour: "2-digit", minute: "2-digit" };
    // A recording started at once has no start of its own.
    if (start.getFullYear() <= 1970)
      return "Until " + end.toLocaleTimeString([], hours);
    return start.toLocaleDateString([], { weekday: "short" }) + " " +
           start.toLocaleTimeString([], hours) + "\u2013" + end.toLocaleTimeString([], hours);
  }

  function playChannel(channel) {
    act("Player.Open", { item: { channelid: channel.channelid } },
        "Playing " + (channel.channel || channel.label));
  }

  var PvrFailedText = "Nothing from live TV: it is switched off on the media center, or it " +
                      "has no back-end.";

  function channelsLevel(radio) {
    return {
      title: radio ? "Radio" : "TV",
      method: "PVR.GetChannels",
      params: { channelgroupid: radio ? "allradio" : "alltv",
                properties: ["channel", "thumbnail", "broadcastnow", "broadcastnext"] },
      key: "channels",
      emptyText: "No channels.",
      failedText: PvrFailedText,
      state: function () { return player.channelId; },
      row: function (c) {
        var name = c.channel || c.label;
        var onAir = [["Now", c.broadcastnow], ["Next", c.broadcastnext]]
          .filter(function (entry) { return entry[1] && entry[1].title; })
          .map(function (entry) {
            return entry[0] + ": " + entry[1].title + ", " + airTimes(entry[1]);
          });
        return { title: name,
                 detail: onAir.join("\n"),
                 art: c.thumbnail, current: player.channelId === c.channelid,
                 activate: function () { playChannel(c); },
                 links: [{ text: "Guide", open: function () { return guideLevel(c); } }] };
      }
    };
  }

  // What is on now recorded, or that recording stopped (the program's
  // recordings are made of what is on).
  async function recordChannel(channelid, record, title) {
    var done = await act("PVR.Record", { record: record, channel: channelid },
                         (record ? "Recording " : "Stopping the recording of ") + title);
    if (done !== undefined)
      passingNotice((record ? "Recording \u201c" : "Stopped recording \u201c") + title + "\u201d.",
                    "back");
    return done !== undefined;
  }

  function guideLevel(channel) {
    var fields = ["title", "starttime", "endtime", "isactive", "hastimer"];
    return {
      title: (channel.channel || channel.label) + ": guide",
      method: "PVR.GetBroadcasts",
      params: { channelid: channel.channelid, properties: fields },
      key: "broadcasts",
      emptyText: "No guide for this channel.",
      // It opens at what is on now; the pages before hold what has been.
      startAt: async function () {
        var all = await Rpc.call("PVR.GetBroadcasts",
                                 { channelid: channel.channelid, properties: ["wasactive"] },
                                 15000);
        var entries = (all && all.broadcasts) || [];
        var next = entries.findIndex(function (b) { return !b.wasactive; });
        return next < 0 ? Math.max(0, entries.length - 1) : next;
      },
      row: function (b) {
        var title = b.title || b.label;
        var buttons = b.isactive ? [{
          text: b.hastimer ? "Stop recording" : "Record",
          run: async function (browser) {
            await recordChannel(channel.channelid, !b.hastimer, title);
            browser.load(true);
          }
        }] : [];
        return { title: title, detail: airTimes(b), art: false, current: b.isactive,
                 mark: b.hastimer ? "Recording" : "", buttons: buttons,
                 activate: b.isactive ? function () { playChannel(channel); } : undefined };
      }
    };
  }

  function recordingsLevel() {
    return {
      title: "Recorded",
      method: "PVR.GetRecordings",
      params: { properties: ["title", "channel", "starttime", "runtime", "art", "icon",
                             "playcount", "resume"] },
      key: "recordings",
      emptyText: "No recordings.",
      failedText: PvrFailedText,
      row: function (r) {
        var start = guideTime(r.starttime);
        var when = start ? start.toLocaleDateString([], { weekday: "short", day: "numeric",
                                                           month: "short" }) + " " +
                           start.toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" })
                         : "";
        return { title: r.title || r.label, detail: [r.channel, when].filter(Boolean).join(", "),
                 art: bestArt(r) || r.icon, mark: watchMark(r),
                 play: { recordingid: r.recordingid } };
      }
    };
  }

  var TimerStates = { scheduled: "Scheduled", recording: "Recording now", completed: "Done",
                      conflict_ok: "Scheduled", conflict_notok: "In conflict", error: "Failed" };

  function timersLevel() {
    return {
      title: "Timers",
      method: "PVR.GetTimers",
      params: { properties: ["title", "channelid", "starttime", "endtime", "state"] },
      key: "timers",
      emptyText: "No timers.",
      failedText: PvrFailedText,
      row: function (t) {
        var title = t.title || t.label;
        // Only a recording under way can be stopped from here.
        var buttons = t.state === "recording" ? [{
          text: "Stop",
          label: "Stop recording " + title,
          run: async function (browser) {
            await recordChannel(t.channelid, false, title);
            browser.load(true);
          }
        }] : [];
        return { title: title, detail: airTimes(t), art: false,
                 mark: TimerStates[t.state] || "", buttons: buttons };
      }
    };
  }

  // ---- A browser: a stack of levels, one page of one level shown ---------

  function Browser(container) {
    this.container = container;
    this.stack = [];
    this.shownJson = "";
  }

  Browser.prototype.root = function (level) {
    this.stack = [{ level: level, start: 0 }];
    this.load();
  };

  Browser.prototype.push = function (level) {
    this.stack.push({ level: level, start: 0 });
    this.load();
  };

  Browser.prototype.pop = function () {
    if (this.stack.length > 1)
      this.stack.pop();
    this.load();
  };

  Browser.prototype.top = function () {
    return this.stack[this.stack.length - 1];
  };

  // One page of a level: a listing method paged by the server, or the
  // level's own fetch; its items and how many there are in all.
  async function fetchPage(level, start) {
    if (level.fetch)
      return level.fetch();
    var params = Object.assign({}, level.params,
                               { limits: { start: start, end: start + PageSize } });
    var result = await Rpc.call(level.method, params, 15000);
    var items = (result && result[level.key]) || [];
    if (level.complete)
      await level.complete(items);
    return { items: items, total: result && result.limits ? result.limits.total : items.length };
  }

  // Asks for the shown page; quiet: only redraws when the page changed.
  Browser.prototype.load = async function (quiet) {
    var top = this.top();
    if (!top || connection === "denied")
      return;
    var level = top.level;
    var page;
    try {
      // A level may open on another page than its first (a guide at what
      // is on now).
      if (level.startAt && !top.placed) {
        var at = await level.startAt();
        top.placed = true;
        top.start = Math.floor(at / PageSize) * PageSize;
      }
      page = await fetchPage(level, top.start);
      answered();
    } catch (e) {
      // A refusal the level explains itself is no news for the notice.
      if (!(level.failedText && e && e.kind === "rpc"))
        failed(e, "Listing " + level.title);
      if (!quiet && top === this.top()) {
        this.shownJson = "";
        this.draw(top, [], 0, level.failedText || "Could not list this.");
      }
      return;
    }
    if (top !== this.top())
      return;
    // Past the end (items removed meanwhile): back to the last page.
    if (page.items.length === 0 && page.total > 0 && top.start >= page.total) {
      top.start = Math.max(0, Math.floor((page.total - 1) / PageSize) * PageSize);
      this.load(quiet);
      return;
    }
    // A level may draw from more than its answer (the queue marks the entry
    // that plays): that state is part of what was shown.
    var json = JSON.stringify([top.start, page, level.state ? level.state() : null]);
    if (quiet && json === this.shownJson)
      return;
    this.shownJson = json;
    this.draw(top, page.items, page.total, level.emptyText || "Nothing here yet.");
  };

  Browser.prototype.draw = function (top, items, total, emptyText) {
    var self = this;
    var level = top.level;
    var head = element("div", "listhead");
    if (this.stack.length > 1) {
      var back = element("button", "back", "\u2039 Back");
      back.type = "button";
      back.addEventListener("click", function () { self.pop(); });
      head.appendChild(back);
    }
    head.appendChild(element("h2", "", level.title));

    var list = element("ul", "items");
    list.dataset.level = level.key;
    items.forEach(function (item, i) {
      var row = level.row(item, top.start + i, total);
      if (row.section)
        list.appendChild(element("li", "section", row.section));
      list.appendChild(self.rowFor(row));
    });
    if (items.length === 0)
      list.appendChild(element("li", "empty", emptyText));

    var pager = element("div", "pager");
    var earlier = element("button", "", "\u2039 Previous");
    earlier.type = "button";
    earlier.disabled = top.start === 0;
    earlier.addEventListener("click", function () {
      top.start = Math.max(0, top.start - PageSize);
      self.load();
    });
    var later = element("button", "", "Next \u203a");
    later.type = "button";
    later.disabled = top.start + PageSize >= total;
    later.addEventListener("click", function () {
      top.start += PageSize;
      self.load();
    });
    var range = total === 0 ? "0 of 0"
                            : top.start + 1 + "\u2013" + Math.min(total, top.start + items.length) +
                                  " of " + total;
    pager.append(earlier, element("span", "range", range), later);
    pager.hidden = level.unpaged || total <= PageSize;

    this.container.replaceChildren(head, list, pager);
  };

  function button(text, className, onClick, label) {
    var b = element("button", className, text);
    b.type = "button";
    if (label)
      b.setAttribute("aria-label", label);
    b.addEventListener("click", function (event) {
      event.stopPropagation();
      onClick();
    });
    return b;
  }

  Browser.prototype.rowFor = function (row) {
    var self = this;
    var li = element("li", "item");
    // A row without pictures (false) has no box for one.
    var art = row.art === false ? null : element("span", "art");
    if (art)
      fillArt(art, row.art, row.title, ThumbWidth);
    var text = element("span", "text");
    text.append(element("span", "title", row.title), element("span", "detail", row.detail));
    if (row.mark)
      text.append(element("span", "mark", row.mark));
    var main = element(row.open || row.activate ? "button" : "div", "main");
    if (row.open || row.activate) {
      main.type = "button";
      main.addEventListener("click", function () {
        if (row.open)
          self.push(row.open());
        else
          row.activate();
      });
    }
    if (art)
      main.append(art);
    main.append(text);
    li.appendChild(main);
    if (row.current)
      li.classList.add("current");
    var actions = element("span", "actions");
    if (row.play)
      actions.appendChild(button("Play", "play", function () {
        act("Player.Open", { item: row.play }, "Playing " + row.title);
      }));
    if (row.queue !== undefined)
      actions.appendChild(button("Queue", "queue", async function () {
        var done = await act("Playlist.Add", { playlistid: row.queue, item: row.play },
                             "Queueing " + row.title);
        if (done !== undefined)
          passingNotice("Queued \u201c" + row.title + "\u201d.", "back");
      }));
    (row.buttons || []).forEach(function (b) {
      actions.appendChild(button(b.text, "act", function () { b.run(self); }, b.label));
    });
    (row.links || []).forEach(function (link) {
      actions.appendChild(button(link.text, "link", function () { self.push(link.open()); }));
    });
    (row.tools || []).forEach(function (tool) {
      var b = button("", "tool", tool.run, tool.label);
      b.appendChild(icon(tool.icon));
      b.disabled = !!tool.disabled;
      actions.appendChild(b);
    });
    li.appendChild(actions);
    return li;
  };

  // ---- The play queue ------------------------------------------------------

  var queueId = 0;
  var queueChosen = false;

  function queueLevel(playlistid) {
    return {
      title: playlistid === 0 ? "Music queue" : "Video queue",
      method: "Playlist.GetItems",
      params: { playlistid: playlistid,
                properties: ["title", "artist", "album", "showtitle", "duration", "art",
                             "thumbnail"] },
      key: "items",
      state: function () { return player.id === playlistid ? player.position : -1; },
      row: function (entry, position, total) {
        var playingHere = player.id === playlistid && player.position === position;
        var detail = entry.showtitle || [joined(entry.artist), entry.album].filter(Boolean)
                                             .join(" \u2013 ");
        var last = position + 1 >= total;
        var title = entry.title || entry.label;
        return {
          title: position + 1 + ". " + title,
          detail: detail,
          art: bestArt(entry),
          current: playingHere,
          activate: function () { playQueueAt(playlistid, position); },
          tools: [
            { icon: "up", label: "Move up", disabled: position === 0,
              run: function () { moveQueueEntry(playlistid, position, position - 1); } },
            { icon: "down", label: "Move down", disabled: last,
              run: function () { moveQueueEntry(playlistid, position, position + 1); } },
            { icon: "remove", label: "Remove", disabled: playingHere,
              run: function () { removeQueueEntry(playlistid, position, title); } }
          ]
        };
      }
    };
  }

  async function playQueueAt(playlistid, position) {
    if (player.id === playlistid)
      await act("Player.GoTo", { playerid: playlistid, to: position }, "Playing that");
    else
      await act("Player.Open", { item: { playlistid: playlistid, position: position } },
                "Playing that");
    queueBrowser.load(true);
  }

  async function moveQueueEntry(playlistid, from, to) {
    await act("Playlist.Swap", { playlistid: playlistid, position1: from, position2: to },
              "Moving that");
    queueBrowser.load(true);
  }

  async function removeQueueEntry(playlistid, position, title) {
    await act("Playlist.Remove", { playlistid: playlistid, position: position },
              "Removing " + title);
    queueBrowser.load(true);
  }

  // ---- Views ---------------------------------------------------------------

  var videoBrowser = new Browser(document.querySelector("#view-video .browser"));
  var musicBrowser = new Browser(document.querySelector("#view-music .browser"));
  var queueBrowser = new Browser(document.querySelector("#view-queue .browser"));
  var tvBrowser = new Browser(document.querySelector("#view-tv .browser"));
  var searchBrowser = new Browser(document.querySelector("#view-search .browser"));
  var browsers = { video: videoBrowser, music: musicBrowser, queue: queueBrowser, tv: tvBrowser,
                   search: searchBrowser };
  var shownView = "playing";

  var roots = {
    movies: moviesLevel, tvshows: showsLevel, artists: artistsLevel,
    albums: function () { return albumsLevel(null); }, genres: genresLevel,
    songs: function () { return songsLevel(null); },
    tv: function () { return channelsLevel(false); },
    radio: function () { return channelsLevel(true); },
    recordings: recordingsLevel, timers: timersLevel
  };

  function press(group, chosen) {
    group.querySelectorAll("button").forEach(function (b) {
      b.setAttribute("aria-pressed", b === chosen ? "true" : "false");
    });
  }

  function showView(name) {
    shownView = name;
    document.querySelectorAll(".tabs button").forEach(function (b) {
      b.setAttribute("aria-pressed", b.dataset.view === name ? "true" : "false");
    });
    document.querySelectorAll(".view").forEach(function (v) {
      v.hidden = v.id !== "view-" + name;
    });
    if (name === "video" && videoBrowser.stack.length === 0)
      videoBrowser.root(moviesLevel());
    if (name === "music" && musicBrowser.stack.length === 0)
      musicBrowser.root(albumsLevel(null));
    if (name === "tv" && tvBrowser.stack.length === 0)
      tvBrowser.root(channelsLevel(false));
    if (name === "search" && searchBrowser.stack.length === 0)
      $("search-text").focus();
    if (name === "queue") {
      if (!queueChosen && player.id !== null)
        chooseQueue(player.id);
      else
        queueBrowser.root(queueLevel(queueId));
    }
  }

  function chooseQueue(id) {
    queueId = id;
    press(document.querySelector("#view-queue .choices"),
          document.querySelector('#view-queue [data-queue="' + id + '"]'));
    queueBrowser.root(queueLevel(id));
  }

  function reloadShownList() {
    if (browsers[shownView])
      browsers[shownView].load(true);
  }

  document.querySelectorAll(".tabs button").forEach(function (b) {
    b.addEventListener("click", function () { showView(b.dataset.view); });
  });
  document.querySelectorAll("[data-root]").forEach(function (b) {
    b.addEventListener("click", function () {
      press(b.parentNode, b);
      browsers[b.closest(".view").id.replace("view-", "")].root(roots[b.dataset.root]());
    });
  });
  $("search-form").addEventListener("submit", function (event) {
    event.preventDefault();
    var text = $("search-text").value.trim();
    if (!text)
      return;
    $("search-text").blur();
    searchBrowser.root(searchLevel(text));
  });
  document.querySelectorAll("#view-queue .choices button").forEach(function (b) {
    b.addEventListener("click", function () {
      queueChosen = true;
      chooseQueue(Number(b.dataset.queue));
    });
  });
  $("queue-clear").addEventListener("click", async function () {
    await act("Playlist.Clear", { playlistid: queueId }, "Clearing the queue");
    queueBrowser.load(true);
  });

  document.querySelectorAll("[data-input]").forEach(function (b) {
    b.addEventListener("click", function () {
      act(b.dataset.input, undefined, "That key");
    });
  });

  // ---- Now playing and the transport -------------------------------------

  var player = { id: null, speed: 0, position: -1, itemJson: "", channelId: null };
  var seeking = false;
  var changingVolume = false;

  function drawNothing() {
    var played = player.id !== null;
    player.id = null;
    player.position = -1;
    player.itemJson = "";
    player.channelId = null;
    // The entry that played is no longer marked.
    if (played && (shownView === "queue" || shownView === "tv"))
      reloadShownList();
    $("np-title").textContent = "Nothing is playing";
    $("np-detail").textContent = "";
    $("mini-title").textContent = "";
    fillArt($("np-art"), "", "", LargeWidth);
    $("np-art").classList.add("idle");
    $("np-time").textContent = "0:00";
    $("np-total").textContent = "0:00";
    $("np-seek").value = 0;
    $("np-seek").disabled = true;
    setIcon($("t-playpause"), "play");
    document.querySelectorAll(".transport .buttons button").forEach(function (b) {
      b.disabled = true;
    });
    drawModes(null);
    drawStreams(null);
  }

  function pressed(button, on) {
    button.setAttribute("aria-pressed", on ? "true" : "false");
  }

  var RepeatNames = { off: "off", all: "all", one: "one" };

  // Party mode starts from nothing playing too; shuffle and repeat belong
  // to what plays, and live TV has neither.
  function drawModes(props) {
    var live = !!(props && props.live);
    pressed($("np-party"), !!(props && props.partymode));
    $("np-party").disabled = live;
    pressed($("np-shuffle"), !!(props && props.shuffled));
    $("np-shuffle").disabled = !props || !props.canshuffle;
    var repeat = (props && RepeatNames[props.repeat]) || "off";
    $("np-repeat").textContent = "Repeat: " + repeat;
    pressed($("np-repeat"), repeat !== "off");
    $("np-repeat").disabled = !props || !props.canrepeat;
  }

  function streamName(stream, i, what) {
    var name = [stream.name, stream.language].filter(Boolean).join(" \u2013 ");
    return name || what + " " + (i + 1);
  }

  // Options are only rebuilt when the streams change, so a choice being
  // made is not taken away by the next answer.
  function fillChoice(select, options) {
    var json = JSON.stringify(options);
    if (select.dataset.options === json)
      return;
    select.dataset.options = json;
    select.replaceChildren();
    options.forEach(function (option) {
      var node = element("option", "", option[1]);
      node.value = option[0];
      select.appendChild(node);
    });
  }

  var choosingStream = false;

  function drawStreams(props) {
    var audio = (props && props.audiostreams) || [];
    var subtitles = (props && props.subtitles) || [];
    $("np-streams").hidden = audio.length < 2 && subtitles.length === 0;
    $("np-audio-choice").hidden = audio.length < 2;
    $("np-subtitle-choice").hidden = subtitles.length === 0;
    if (!props || choosingStream)
      return;
    fillChoice($("np-audio"), audio.map(function (stream, i) {
      return [String(stream.index !== undefined ? stream.index : i), streamName(stream, i, "Sound")];
    }));
    if (props.currentaudiostream && props.currentaudiostream.index !== undefined)
      $("np-audio").value = String(props.currentaudiostream.index);
    fillChoice($("np-subtitle"), [["off", "Off"]].concat(subtitles.map(function (stream, i) {
      return [String(stream.index !== undefined ? stream.index : i),
              streamName(stream, i, "Subtitles")];
    })));
    var current = props.currentsubtitle;
    $("np-subtitle").value = props.subtitleenabled && current && current.index !== undefined
                                 ? String(current.index) : "off";
  }

  function drawPlaying(id, item, props) {
    var moved = player.id !== id || player.position !== props.position;
    var channelId = item.type === "channel" ? item.id : null;
    var zapped = channelId !== player.channelId;
    player.id = id;
    player.speed = props.speed;
    player.position = props.position;
    player.channelId = channelId;
    var title = item.title || item.label || "";
    var detail;
    if (item.type === "channel")
      detail = item.channel && item.channel !== title ? item.channel : "";
    else if (item.showtitle)
      detail = item.showtitle + (item.season > 0 ? ", season " + item.season + ", episode " +
                                                       item.episode : "");
    else
      detail = [joined(item.artist), item.album].filter(Boolean).join(" \u2013 ");
    if (!detail && item.year)
      detail = String(item.year);
    var json = JSON.stringify(item);
    if (json !== player.itemJson) {
      player.itemJson = json;
      $("np-title").textContent = title;
      $("np-detail").textContent = detail;
      $("mini-title").textContent = detail ? title + " \u2013 " + detail : title;
      $("np-art").classList.remove("idle");
      fillArt($("np-art"), bestArt(item), title, LargeWidth);
      moved = true;
    }
    $("np-time").textContent = clock(props.time);
    $("np-total").textContent = clock(props.totaltime);
    $("np-seek").disabled = !props.canseek;
    if (!seeking)
      $("np-seek").value = props.percentage || 0;
    setIcon($("t-playpause"), props.speed === 0 ? "play" : "pause");
    $("t-playpause").setAttribute("aria-label", props.speed === 0 ? "Play" : "Pause");
    document.querySelectorAll(".transport .buttons button").forEach(function (b) {
      b.disabled = false;
    });
    drawModes(props);
    drawStreams(props);
    if ((moved && shownView === "queue") || (zapped && shownView === "tv"))
      reloadShownList();
  }

  function drawVolume(app) {
    if (!app || app instanceof Rpc.RpcError)
      return;
    if (!changingVolume) {
      $("t-volume").value = app.volume;
      $("t-volume-value").textContent = app.volume;
    }
    setIcon($("t-mute"), app.muted ? "muted" : "volume");
    $("t-mute").setAttribute("aria-label", app.muted ? "Unmute" : "Mute");
    $("t-mute").setAttribute("aria-pressed", app.muted ? "true" : "false");
  }

  var ItemFields = ["title", "artist", "album", "showtitle", "season", "episode", "year",
                    "thumbnail", "art", "channel"];
  var PlayerFields = ["speed", "time", "totaltime", "percentage", "position", "canseek", "live",
                      "partymode", "shuffled", "repeat", "canshuffle", "canrepeat", "audiostreams",
                      "currentaudiostream", "subtitles", "currentsubtitle", "subtitleenabled"];

  async function pollOnce() {
    var first = await Rpc.batch([
      ["Player.GetActivePlayers"],
      ["Application.GetProperties", { properties: ["volume", "muted"] }]
    ], 8000);
    answered();
    drawVolume(first[1]);
    var active = Array.isArray(first[0]) ? first[0].filter(function (p) {
      return p.type !== "picture";
    }) : [];
    if (active.length === 0) {
      drawNothing();
      return;
    }
    var id = active[0].playerid;
    var second = await Rpc.batch([
      ["Player.GetItem", { playerid: id, properties: ItemFields }],
      ["Player.GetProperties", { playerid: id, properties: PlayerFields }]
    ], 8000);
    var item = second[0] instanceof Rpc.RpcError ? null : second[0].item;
    var props = second[1] instanceof Rpc.RpcError ? null : second[1];
    // It stopped between the two questions.
    if (!item || !props) {
      drawNothing();
      return;
    }
    drawPlaying(id, item, props);
  }

  // ---- When to ask ---------------------------------------------------------
  // While the program's notifications come over its WebSocket, the page
  // asks only for the position of what plays while it is seen; without
  // them it asks every second as before.

  var socket = null;
  var socketOpen = false;
  var socketRetryAt = 0;
  var socketRefusals = 0;
  var pollTimer = 0;
  var polling = false;
  var pollAgain = false;
  var listsRefreshedAt = Date.now();

  function seen() {
    return document.visibilityState !== "hidden";
  }

  function nextPollMs() {
    if (connection === "lost")
      return LostPollMs;
    if (player.id !== null && seen())
      return PollMs;
    if (socketOpen)
      return seen() ? IdleCheckMs : null;
    return seen() ? PollMs : IdleCheckMs;
  }

  function pollSoon(delayMs) {
    clearTimeout(pollTimer);
    pollTimer = setTimeout(poll, delayMs || 0);
  }

  var ListEveryPolls = 5;
  var polls = 0;

  // Lists that change with no notification: the queue without one, and
  // what is on now, which moves on.
  function listsDue() {
    if (shownView === "tv")
      return socketOpen ? Date.now() - listsRefreshedAt >= ListRefreshMs
                        : ++polls % ListEveryPolls === 0;
    return shownView === "queue" && !socketOpen && ++polls % ListEveryPolls === 0;
  }

  async function poll() {
    clearTimeout(pollTimer);
    pollTimer = 0;
    if (polling) {
      pollAgain = true;
      return;
    }
    polling = true;
    try {
      await pollOnce();
      if (listsDue()) {
        listsRefreshedAt = Date.now();
        await browsers[shownView].load(true);
      }
      if (!socket && Date.now() >= socketRetryAt)
        listen();
    } catch (e) {
      failed(e, "Asking what plays");
    }
    polling = false;
    if (connection === "denied")
      return;
    if (pollAgain) {
      pollAgain = false;
      pollSoon(0);
      return;
    }
    var wait = nextPollMs();
    if (wait !== null)
      pollSoon(wait);
  }

  var listReloadTimer = 0;

  // A burst of library changes (a scan) redraws the list once.
  function reloadListSoon(views) {
    if (views.indexOf(shownView) < 0)
      return;
    clearTimeout(listReloadTimer);
    listReloadTimer = setTimeout(reloadShownList, 300);
  }

  function heard(message) {
    var method = message && message.method;
    // A page refused its password asks nothing until it is reloaded.
    if (typeof method !== "string" || connection === "denied")
      return;
    var data = message.params && message.params.data;
    if (method.indexOf("Player.") === 0)
      poll();
    else if (method === "Application.OnVolumeChanged")
      drawVolume(data);
    else if (method.indexOf("Playlist.") === 0)
      reloadListSoon(["queue"]);
    else if (method.indexOf("VideoLibrary.") === 0)
      reloadListSoon(["video", "search"]);
    else if (method.indexOf("AudioLibrary.") === 0)
      reloadListSoon(["music", "search"]);
    else if (method === "Input.OnInputRequested")
      inputRequested(data || {});
    else if (method === "Input.OnInputFinished")
      inputFinished();
  }

  function listen() {
    if (typeof WebSocket !== "function")
      return;
    socketRetryAt = Date.now() + Math.min(SocketRetryMaxMs,
                                          SocketRetryMs * Math.pow(2, socketRefusals));
    var host = location.hostname.indexOf(":") >= 0 && location.hostname.charAt(0) !== "["
                   ? "[" + location.hostname + "]" : location.hostname;
    try {
      socket = new WebSocket("ws://" + host + ":" + SocketPort + "/jsonrpc");
    } catch (e) {
      socket = null;
      return;
    }
    var mine = socket;
    mine.addEventListener("open", function () {
      socketOpen = true;
      socketRefusals = 0;
      // What happened before it opened is asked once.
      poll();
    });
    mine.addEventListener("message", function (event) {
      try {
        heard(JSON.parse(event.data));
      } catch (e) {
        // Not a notification of the program's.
      }
    });
    mine.addEventListener("close", function () {
      if (socket !== mine)
        return;
      var wasOpen = socketOpen;
      socket = null;
      socketOpen = false;
      if (!wasOpen)
        ++socketRefusals;
      // A closed door may be the program gone: asking tells.
      if (wasOpen)
        poll();
    });
  }

  document.addEventListener("visibilitychange", function () {
    if (seen())
      poll();
  });

  // ---- Text for the television's keyboard ---------------------------------

  var DefaultTextLabel = "Text for the television";

  function inputRequested(data) {
    $("text-label").textContent = data.title ? "The television asks: " + data.title
                                             : "The television asks for text";
    $("text-value").type = data.type === "password" || data.type === "numericpassword"
                               ? "password" : "text";
    $("text-value").value = data.value || "";
    $("text-form").classList.add("asked");
    showView("keys");
  }

  function inputFinished() {
    $("text-label").textContent = DefaultTextLabel;
    $("text-value").type = "text";
    $("text-value").value = "";
    $("text-form").classList.remove("asked");
  }

  $("text-form").addEventListener("submit", async function (event) {
    event.preventDefault();
    var text = $("text-value").value;
    $("text-value").blur();
    var done = await act("Input.SendText", { text: text, done: true }, "Sending the text");
    if (done !== undefined) {
      inputFinished();
      passingNotice("Sent the text to the television.", "back");
    }
  });

  // ---- The transport's buttons ---------------------------------------------

  function transport(id, method, params) {
    $(id).addEventListener("click", async function () {
      if (player.id === null)
        return;
      await act(method, Object.assign({ playerid: player.id }, params || {}));
      poll();
    });
  }

  transport("t-playpause", "Player.PlayPause");
  transport("t-stop", "Player.Stop");
  transport("t-previous", "Player.GoTo", { to: "previous" });
  transport("t-next", "Player.GoTo", { to: "next" });
  transport("t-back", "Player.Seek", { value: "smallbackward" });
  transport("t-forward", "Player.Seek", { value: "smallforward" });
  transport("np-shuffle", "Player.SetShuffle", { shuffle: "toggle" });
  transport("np-repeat", "Player.SetRepeat", { repeat: "cycle" });

  // With nothing playing party mode starts the music's; else it is that
  // player's to switch.
  $("np-party").addEventListener("click", async function () {
    if (player.id === null)
      await act("Player.Open", { item: { partymode: "music" } }, "Starting party mode");
    else
      await act("Player.SetPartymode", { playerid: player.id, partymode: "toggle" },
                "Party mode");
    poll();
  });

  $("np-audio").addEventListener("focus", function () { choosingStream = true; });
  $("np-subtitle").addEventListener("focus", function () { choosingStream = true; });
  $("np-audio").addEventListener("blur", function () { choosingStream = false; });
  $("np-subtitle").addEventListener("blur", function () { choosingStream = false; });
  $("np-audio").addEventListener("change", async function () {
    if (player.id !== null)
      await act("Player.SetAudioStream",
                { playerid: player.id, stream: Number($("np-audio").value) }, "Changing the sound");
    choosingStream = false;
    poll();
  });
  $("np-subtitle").addEventListener("change", async function () {
    var value = $("np-subtitle").value;
    if (player.id !== null)
      await act("Player.SetSubtitle",
                value === "off" ? { playerid: player.id, subtitle: "off" }
                                : { playerid: player.id, subtitle: Number(value), enable: true },
                "Changing the subtitles");
    choosingStream = false;
    poll();
  });

  var seek = $("np-seek");
  seek.addEventListener("input", function () { seeking = true; });
  seek.addEventListener("change", async function () {
    if (player.id !== null)
      await act("Player.Seek", { playerid: player.id, value: { percentage: Number(seek.value) } },
                "Seeking");
    seeking = false;
  });

  var volume = $("t-volume");
  volume.addEventListener("input", function () {
    changingVolume = true;
    $("t-volume-value").textContent = volume.value;
  });
  volume.addEventListener("change", async function () {
    await act("Application.SetVolume", { volume: Number(volume.value) }, "Setting the volume");
    changingVolume = false;
  });
  $("t-mute").addEventListener("click", async function () {
    var muted = await act("Application.SetMute", { mute: "toggle" }, "Muting");
    if (typeof muted === "boolean")
      drawVolume({ volume: Number(volume.value), muted: muted });
  });

  drawNothing();
  poll();
})();
