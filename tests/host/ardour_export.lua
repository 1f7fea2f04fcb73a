-- Run by ardour7-lua from ardour_export.sh. Opens the new session, adds the instance tracks and one
-- reference track without the plug-in, connects every track to its own pair of master channels (so
-- that one export of the master holds every track) and saves. The audio regions are added to the saved session
-- afterwards: Ardour 7's Lua session API has no file import.
--
-- Arguments, key=value: dir, name, tracks, vst3 (the bundle's real path, empty for no plug-in), done
-- (a file written once the session is saved).

local A = {}
for i = 1, #arg do
	local k, v = arg[i]:match ("^([%w_]+)=(.*)$")
	if k then A[k] = v end
end

local function find_vst3 (bundle)
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.type == ARDOUR.PluginType.VST3 and p.path:sub (1, #bundle + 1) == bundle .. "/" then
			return p
		end
	end
	return nil
end

local function main ()
	assert (load_session (A.dir, A.name), "cannot load the session " .. A.dir)
	local n = tonumber (A.tracks)
	-- The reference comes first in the session, so that the instances are the last thing a load makes
	-- and the export starts as soon after them as it can; on the master it is the last pair.
	local function add (count, name)
		return Session:new_audio_track (2, 2, nil, count, name, ARDOUR.PresentationInfo.max_order,
			ARDOUR.TrackMode.Normal, false, false)
	end
	local ref = add (1, "ref"):front ()
	local tracks = {}
	for t in add (n, "inst"):iter () do tracks[#tracks + 1] = t end
	tracks[#tracks + 1] = ref
	assert (#tracks == n + 1, "made " .. #tracks .. " tracks of " .. (n + 1))

	-- the session was made with a master of two channels a track: its inputs 2k+1 and 2k+2 carry
	-- track k to its outputs 2k+1 and 2k+2, which its panner (several outputs: a surround panner)
	-- would otherwise spread over all of them
	local master = Session:master_out ()
	local master_in = master:input ()
	assert (master_in:n_ports ():n_audio () >= 2 * #tracks, "the master has too few channels")
	master:panner_shell ():set_bypassed (true)
	for k, t in ipairs (tracks) do
		local out = t:output ()
		out:disconnect_all (nil)
		for c = 0, 1 do
			assert (out:connect (out:audio (c), master_in:audio (2 * (k - 1) + c):name (), nil) == 0,
				"cannot connect " .. t:name ())
		end
	end

	local inserted = 0
	if A.vst3 ~= "" then
		local info = find_vst3 (A.vst3)
		assert (info, "the VST3 scan did not list " .. A.vst3)
		for k = 1, n do
			local proc = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, info.type, "")
			assert (not proc:isnil (), "cannot make an instance")
			assert (tracks[k]:add_processor_by_index (proc, 0, nil, true) == 0, "cannot insert an instance")
			inserted = inserted + 1
		end
	end

	Session:save_state ("", false, false, false, false, false)
	-- every Lua reference to session objects goes before the session does
	tracks, ref, master, master_in = nil, nil, nil, nil
	collectgarbage ()
	close_session ()

	local f = assert (io.open (A.done, "w"))
	f:write (string.format ("tracks %d instances %d\n", n + 1, inserted))
	f:close ()
end

local ok, err = pcall (main)
if not ok then
	io.stderr:write ("ardour_export.lua: " .. tostring (err) .. "\n")
	collectgarbage ()
	if Session then close_session () end
end
