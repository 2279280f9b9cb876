-- A tshark/Wireshark dissector for the media server's CITP messages: the 20-byte CITP header,
-- PINF/PLoc announcements and the MSEX requests and replies the server takes and sends, on UDP
-- 4809 and TCP 4820 to 4829. Everything is little-endian.
-- Use: tshark -X lua_script:citp_msex.lua -r capture.pcap -Y citp

local citp = Proto("citp", "CITP")
local f = citp.fields
f.cookie = ProtoField.string("citp.cookie", "Cookie")
f.version = ProtoField.string("citp.version", "Version")
f.length = ProtoField.uint32("citp.length", "Message length")
f.part_count = ProtoField.uint16("citp.part_count", "Message part count")
f.part = ProtoField.uint16("citp.part", "Message part")
f.content = ProtoField.string("citp.content", "Content type")
f.pinf = ProtoField.string("citp.pinf", "PINF type")
f.port = ProtoField.uint16("citp.ploc.port", "Listening port")
f.kind = ProtoField.stringz("citp.ploc.kind", "Peer kind")
f.name = ProtoField.stringz("citp.ploc.name", "Name")
f.state = ProtoField.stringz("citp.ploc.state", "State")
f.msex_version = ProtoField.string("msex.version", "MSEX version")
f.msex_type = ProtoField.string("msex.type", "MSEX content type")
f.library_type = ProtoField.uint8("msex.library_type", "Library type")
f.library = ProtoField.uint32("msex.library", "Library")
f.count = ProtoField.uint16("msex.count", "Count")
f.entry_name = ProtoField.string("msex.name", "Name")
f.source = ProtoField.uint16("msex.source", "Source id")
f.format = ProtoField.string("msex.format", "Frame format")
f.width = ProtoField.uint16("msex.width", "Width")
f.height = ProtoField.uint16("msex.height", "Height")
f.fps = ProtoField.uint8("msex.fps", "Frames per second")
f.timeout = ProtoField.uint8("msex.timeout", "Time-out (s)")
f.size = ProtoField.uint16("msex.size", "Buffer size")
f.data = ProtoField.bytes("msex.data", "Data")
f.command = ProtoField.uint16("msex.record.command", "Record command")
f.element = ProtoField.uint8("msex.element", "Element")
f.text = ProtoField.stringz("msex.record.text", "Text")

-- A UCS-2 name ending with a zero unit: its text and the offset after it.
local function ucs2(buf, at, limit)
    local chars = {}
    while at + 1 < limit do
        local unit = buf(at, 2):le_uint()
        at = at + 2
        if unit == 0 then break end
        chars[#chars + 1] = unit < 128 and string.char(unit) or "?"
    end
    return table.concat(chars), at
end

local function add_names(tree, buf, at, limit, before, after)
    -- Entries of a fixed part before the name and after it (ELIn, VSrc, MEIn).
    local n = 0
    while at + before < limit do
        local name, next_at = ucs2(buf, at + before, limit)
        tree:add(f.entry_name, buf(at + before, next_at - at - before), name)
        at = next_at + after
        n = n + 1
    end
    return n
end

local function dissect_msex(buf, tree, limit)
    local kind = buf(22, 4):string()
    tree:add(f.msex_version, buf(20, 2), string.format("%d.%d", buf(20, 1):uint(), buf(21, 1):uint()))
    tree:add(f.msex_type, buf(22, 4))
    local p = 26
    if kind == "StFr" and limit >= 38 then
        tree:add_le(f.source, buf(26, 2))
        tree:add(f.format, buf(28, 4))
        tree:add_le(f.width, buf(32, 2))
        tree:add_le(f.height, buf(34, 2))
        tree:add_le(f.size, buf(36, 2))
        if limit > 38 then tree:add(f.data, buf(38, limit - 38)) end
    elseif kind == "RqSt" and limit >= 38 then
        tree:add_le(f.source, buf(26, 2))
        tree:add(f.format, buf(28, 4))
        tree:add_le(f.width, buf(32, 2))
        tree:add_le(f.height, buf(34, 2))
        tree:add(f.fps, buf(36, 1))
        tree:add(f.timeout, buf(37, 1))
    elseif kind == "ELIn" and limit >= 28 then
        tree:add(f.library_type, buf(26, 1))
        tree:add(f.count, buf(27, 1))
        add_names(tree, buf, 28, limit, 3, 1)
    elseif kind == "MEIn" and limit >= 28 then
        tree:add(f.library, buf(26, 1))
        tree:add(f.count, buf(27, 1))
        add_names(tree, buf, 28, limit, 3, 17)
    elseif kind == "VSrc" and limit >= 28 then
        tree:add_le(f.count, buf(26, 2))
        add_names(tree, buf, 28, limit, 2, 8)
    elseif (kind == "EThn" and limit >= 39) or (kind == "ELTh" and limit >= 38) then
        local at = 27
        tree:add(f.library, buf(27, 1))
        if kind == "EThn" then tree:add(f.element, buf(28, 1)); at = 28 end
        tree:add(f.format, buf(at + 1, 4))
        tree:add_le(f.width, buf(at + 5, 2))
        tree:add_le(f.height, buf(at + 7, 2))
        tree:add_le(f.size, buf(at + 9, 2))
    elseif kind == "GELI" and limit >= 28 then
        tree:add(f.library_type, buf(26, 1))
    elseif kind == "Recd" and limit >= 34 then
        tree:add_le(f.command, buf(30, 2))
        tree:add(f.library, buf(32, 1))
        tree:add(f.element, buf(33, 1))
        if limit > 34 then tree:add(f.text, buf(34, limit - 34)) end
    end
    return kind
end

-- One whole message at offset 0 of buf; gives what the Info column shows.
local function dissect_message(buf, pinfo, tree)
    local limit = buf:len()
    local sub = tree:add(citp, buf(0, limit))
    sub:add(f.cookie, buf(0, 4))
    sub:add(f.version, buf(4, 2), string.format("%d.%d", buf(4, 1):uint(), buf(5, 1):uint()))
    sub:add_le(f.length, buf(8, 4))
    sub:add_le(f.part_count, buf(12, 2))
    sub:add_le(f.part, buf(14, 2))
    sub:add(f.content, buf(16, 4))
    local content = buf(16, 4):string()
    if content == "PINF" and limit >= 24 then
        sub:add(f.pinf, buf(20, 4))
        if buf(20, 4):string() == "PLoc" and limit >= 26 then
            sub:add_le(f.port, buf(24, 2))
            local at = 26
            for _, field in ipairs({f.kind, f.name, f.state}) do
                if at >= limit then break end
                local s = buf(at, limit - at):stringz()
                sub:add(field, buf(at, math.min(#s + 1, limit - at)))
                at = at + #s + 1
            end
        end
        return "PINF " .. buf(20, 4):string()
    elseif content == "MSEX" and limit >= 26 then
        return "MSEX " .. dissect_msex(buf, sub, limit)
    end
    return content
end

function citp.dissector(buf, pinfo, tree)
    local at, infos = 0, {}
    while at < buf:len() do
        local left = buf:len() - at
        if left < 20 then
            if pinfo.port_type == 2 then   -- TCP: wait for the rest of the header
                pinfo.desegment_offset = at
                pinfo.desegment_len = DESEGMENT_ONE_MORE_SEGMENT
            end
            break
        end
        if buf(at, 4):string() ~= "CITP" then return 0 end
        local length = buf(at + 8, 4):le_uint()
        if length < 20 then return 0 end
        if left < length then
            if pinfo.port_type == 2 then
                pinfo.desegment_offset = at
                pinfo.desegment_len = length - left
            end
            break
        end
        infos[#infos + 1] = dissect_message(buf(at, length):tvb(), pinfo, tree)
        at = at + length
    end
    if #infos > 0 then
        pinfo.cols.protocol = "CITP"
        pinfo.cols.info = table.concat(infos, ", ")
    end
    return at
end

DissectorTable.get("udp.port"):add(4809, citp)
for port = 4820, 4829 do DissectorTable.get("tcp.port"):add(port, citp) end
